// Builds of the container runtime against the fake `container build` (its steps, FAKE_CONTAINER_BUILD_STEPS,
// a "FAIL" Dockerfile, fault rules), the flush of the history on the manual clock, and cancellation.
#include "FakeContainerStateTest.h"

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

#include <cstdlib>
#include <fstream>

namespace pallinor::test {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Builds run from a temporary folder called "demo". The name matters: a build without tags is
// filed under it, as "container::demo (untagged)".
class AppStateBuildsTest : public FakeContainerStateTest {
protected:
    void SetUp() override {
        FakeContainerStateTest::SetUp();
        context = tempPath() / "demo";
        std::filesystem::create_directories(context);
        writeDockerfile("FROM scratch\n");
    }

    // The environment belongs to the whole process, so a step count left behind would leak into
    // later tests run in it.
    void TearDown() override {
        ::unsetenv("FAKE_CONTAINER_BUILD_STEPS");
        FakeContainerStateTest::TearDown();
    }

    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // build reads it. A second call replaces the first Dockerfile.
    void writeDockerfile(const std::string& text) const { std::ofstream(context / "Dockerfile") << text; }

    // Blocks until the build has ended while Qt events keep being handled. Tests that act during a
    // build call buildImage themselves and keep the task.
    void build(std::vector<std::string> tags) {
        QCoro::waitFor(state->buildImage((context / "Dockerfile").string(), context.string(), std::move(tags), {}));
    }

    // A missing id makes at() throw, which fails the test instead of yielding an empty record.
    const BuildHistoryRecord& history(const std::string& id) const { return state->buildHistories().at(id); }

    std::filesystem::path context;
};

TEST_F(AppStateBuildsTest, ACompletedBuildSelectsItsImageAndHistoryAndSavesItsLog) {
    ::setenv("FAKE_CONTAINER_BUILD_STEPS", "2", 1);
    // The build sheet is on the Images page, which the refresh after the build reloads.
    state->setSelectedMenu(SidebarItem::images);
    build({"app:1"});
    const BuildHistoryRecord& record = history("container::app:1");
    EXPECT_THAT(record.output, HasSubstr("Step 1/2\n"));
    EXPECT_THAT(record.output, HasSubstr("warning: step 2 used the cache\n"));
    // MatchesRegex has to match the whole string, so the completion line must be the last one; the
    // leading group takes up the lines before it.
    EXPECT_THAT(record.output, MatchesRegex("(.|\n)*=== Build completed at [0-9T:-]+Z ===\n"));
    EXPECT_EQ(record.exitCode, 0);
    EXPECT_FALSE(record.isRunning);
    EXPECT_EQ(state->selectedBuildHistoryID(), "container::app:1");
    ASSERT_EQ(state->selectedImageIDs().size(), 1U);
    const std::string imageID = *state->selectedImageIDs().begin();
    // The log is looked up by the selected image's ID, not by the tag, and must equal the finished
    // record, closing line included.
    const auto saved = state->imageBuildLogs().loadBuildLog(imageID, ObjectCreatorCommand::container);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->buildOutput, record.output);
    EXPECT_FALSE(state->isBatchActionRunning());
    // One change raises the flag and one lowers it.
    EXPECT_EQ(changes[AppStateField::isBatchActionRunning], 2);
    EXPECT_FALSE(state->activeError());
}

TEST_F(AppStateBuildsTest, AFailedCommandEndsWithItsExitCode) {
    // The fake command ends any call starting with "build" with status 3, and the error line and
    // the closing line must both carry that number.
    setFaults(Json::array({fault({"build"}, 3)}));
    build({"app:1"});
    EXPECT_THAT(history("container::app:1").output,
                MatchesRegex("(.|\n)*\nError: [^\n]*3[^\n]*\n=== Build failed \\(exit code 3\\) at [0-9T:-]+Z ===\n"));
    EXPECT_EQ(history("container::app:1").exitCode, 3);
    EXPECT_FALSE(state->activeError());
    EXPECT_FALSE(state->isBatchActionRunning());
}

TEST_F(AppStateBuildsTest, AFailureTheOutputAlreadyShowsGetsNoSecondLine) {
    writeDockerfile("FROM scratch\nRUN FAIL\n");
    build({});
    const std::string& output = history("container::demo (untagged)").output;
    // The first and last positions agree when the text occurs no more than once, so a second error
    // line appended after the command's own would show up here.
    EXPECT_EQ(output.find("Error: build failed"), output.rfind("Error: build failed")) << output;
    EXPECT_EQ(history("container::demo (untagged)").exitCode, 1);
    EXPECT_EQ(state->selectedBuildHistoryID(), "container::demo (untagged)");
}

TEST_F(AppStateBuildsTest, TheHistoryIsPublishedEveryTwoSecondsWhileTheBuildRuns) {
    ::setenv("FAKE_CONTAINER_BUILD_STEPS", "40", 1);
    // A QCoro task starts running at once, so the build is under way while the test goes on. The
    // task is kept to be awaited at the end.
    auto building = state->buildImage((context / "Dockerfile").string(), context.string(), {"app:1"}, {});
    ASSERT_TRUE(waitUntil([this] { return !runningPids().empty(); }));
    // A condition that is never true turns this into a plain wait of 300 ms in real time. Output
    // can arrive meanwhile, but the manual clock stands still, so no flush comes due.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(changes[AppStateField::buildHistories], 1);
    // Walks up to the two-second edge: at 1999 ms the count is still 1, and one more millisecond
    // makes 2000 and brings the second publication.
    scheduler->advance(std::chrono::milliseconds(1999));
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(changes[AppStateField::buildHistories], 1);
    scheduler->advance(std::chrono::milliseconds(1));
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(changes[AppStateField::buildHistories], 2);
    EXPECT_THAT(history("container::app:1").output, HasSubstr("Step 1/40\n"));
    // Ends the 40-step build early, then waits for the coroutine so that it is not left suspended
    // when the fixture is torn down.
    state->cancelBuildHistory("container::app:1");
    QCoro::waitFor(building);
}

TEST_F(AppStateBuildsTest, ACancelledBuildEndsCancelledAndLeavesNoProcess) {
    ::setenv("FAKE_CONTAINER_BUILD_STEPS", "100", 1);
    auto building = state->buildImage((context / "Dockerfile").string(), context.string(), {"app:1"}, {});
    // The cancel action arrives once the stream is made.
    ASSERT_TRUE(waitUntil([this] {
        // The request is repeated until the record shows it was accepted, because a cancel that
        // comes before the stream exists does not set the flag.
        state->cancelBuildHistory("container::app:1");
        return history("container::app:1").cancellationRequested;
    }));
    // One more cancel after the accepted one must not add a second "Cancellation requested" line,
    // which the find and rfind comparison below checks.
    state->cancelBuildHistory("container::app:1");
    QCoro::waitFor(building);
    const BuildHistoryRecord& record = history("container::app:1");
    EXPECT_TRUE(record.wasCancelled);
    // A cancelled build has no exit code at all, not a zero or a failure status.
    EXPECT_FALSE(record.exitCode);
    EXPECT_EQ(record.output.find("Cancellation requested"), record.output.rfind("Cancellation requested"));
    EXPECT_THAT(record.output, MatchesRegex("(.|\n)*=== Build cancelled at [0-9T:-]+Z ===\n"));
    EXPECT_TRUE(waitUntil([this] { return runningPids().empty(); }));
    // A cancelled build selects nothing new.
    EXPECT_TRUE(state->selectedImageIDs().empty());
}

TEST_F(AppStateBuildsTest, DeletingTheStateMidBuildEndsTheProcess) {
    ::setenv("FAKE_CONTAINER_BUILD_STEPS", "100", 1);
    auto building = state->buildImage((context / "Dockerfile").string(), context.string(), {"app:1"}, {});
    ASSERT_TRUE(waitUntil([this] { return !runningPids().empty(); }));
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    // Destroys the state while the build coroutine is suspended. The task lives outside the state,
    // so waiting on it shows that the coroutine still reaches its end, and the process must
    // disappear as well.
    state.reset();
    QCoro::waitFor(building);
    EXPECT_TRUE(waitUntil([this] { return runningPids().empty(); }));
}

} // namespace
} // namespace pallinor::test
