// Docker builds against the real engine: a build from a temporary context on the suite's busybox image, one
// cancelled from its history while its step sleeps, and one started while Docker is restricted.
#include "RealDockerStateTest.h"

#include "app/state/DockerSocketAccessError.h"

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>

namespace pallinor::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// One random tag ties the fixture together: options() builds under it, history() finds the record
// by it, and the image removed at the end carries it.
class AppStateRealDockerBuildsTest : public RealDockerStateTest {
protected:
    // After a skip or a failure in the base the state stays null, which the reset in TearDown
    // accepts.
    void SetUp() override {
        RealDockerStateTest::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        defaults->setBool("containerEnabled", false);
        state = makeState();
        // The build sheet is on the Images page, which the refresh after the build reloads.
        state->setSelectedMenu(SidebarItem::images);
        tag = "pallinor-test-" + randomNameSuffix() + ":1";
        // Asked for before a build starts, so that a test stopping at a failed ASSERT does not
        // keep its image from being removed.
        removeImageAtEnd(tag);
    }

    // The state goes first, while what the base set up for it is still there.
    void TearDown() override {
        state.reset();
        RealDockerStateTest::TearDown();
    }

    // Writes the Dockerfile into a context folder of the test's own and returns options pointing
    // at both, tagged with the fixture's tag. An existing context folder is no error.
    DockerBuildOptions options(const std::string& dockerfileText) const {
        std::filesystem::create_directories(folder.path() / "context");
        writeFile(folder.path() / "context" / "Dockerfile", dockerfileText);
        DockerBuildOptions built;
        built.contextDirectoryPath = (folder.path() / "context").string();
        built.dockerfilePath = (folder.path() / "context" / "Dockerfile").string();
        built.tags = {tag};
        return built;
    }

    // The key is the runtime's name, two colons and the tag. A missing key makes at() throw, so
    // the record has to exist as soon as buildDockerImage hands back its task, since the polling
    // tests read it right away. The reference points into the state and must not be used after
    // state.reset().
    const BuildHistoryRecord& history() const { return state->buildHistories().at("docker::" + tag); }

    std::unique_ptr<AppState> state;
    std::string tag;
};

TEST_F(AppStateRealDockerBuildsTest, ACompletedBuildSelectsItsImageAndHistoryAndSavesItsLog) {
    QCoro::waitFor(state->buildDockerImage(options("FROM busybox:local\nRUN echo built > /built\n")));
    const BuildHistoryRecord& record = history();
    // The Dockerfile has two instructions, FROM and RUN, so the RUN line is step 2 of 2.
    EXPECT_THAT(record.output, HasSubstr("Step 2/2 : RUN echo built > /built\n"));
    EXPECT_THAT(record.output, HasSubstr("Successfully tagged " + tag + "\n"));
    // MatchesRegex must match the whole text: the leading group takes the earlier lines, newlines
    // included, and the rest pins the completion marker as the last line.
    EXPECT_THAT(record.output, MatchesRegex("(.|\n)*=== Build completed at [0-9T:-]+Z ===\n"));
    EXPECT_EQ(record.exitCode, 0);
    EXPECT_FALSE(record.isRunning);

    const std::vector<ImageRow>& rows = state->dockerImages();
    const auto built = std::find_if(rows.begin(), rows.end(), [this](const ImageRow& row) { return row.name == tag; });
    ASSERT_NE(built, rows.end());
    // Compared as a whole set, so a selection left over beside the new image would fail too.
    EXPECT_EQ(state->selectedImageIDs(), IdentifierSet{built->id});
    EXPECT_EQ(state->selectedBuildHistoryID(), "docker::" + tag);
    // The saved log is looked up by image identifier, not by tag, and must equal the history's
    // text including its closing marker.
    const auto saved = state->imageBuildLogs().loadBuildLog(built->id, ObjectCreatorCommand::docker);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->buildOutput, record.output);
    EXPECT_FALSE(state->isBatchActionRunning());
    EXPECT_FALSE(state->dockerNavigationRestricted());
    EXPECT_FALSE(state->activeError());
}

TEST_F(AppStateRealDockerBuildsTest, ABuildCancelledFromItsHistoryEndsCancelledWithinSeconds) {
    // The task is kept instead of waited for, so the test can act while the step sleeps.
    auto building = state->buildDockerImage(options("FROM busybox:local\nRUN sleep 30\n"));
    // The history is published by its flush, so the clock moves on until the sleeping step shows.
    ASSERT_TRUE(waitUntil([this] {
        scheduler->advance(std::chrono::seconds(2));
        return history().output.find("RUN sleep 30") != std::string::npos;
    }));
    const auto cancelled = std::chrono::steady_clock::now();
    state->cancelBuildHistory("docker::" + tag);
    QCoro::waitFor(building);
    // Well before the step's own end: the request was aborted, not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(15));
    const BuildHistoryRecord& record = history();
    EXPECT_TRUE(record.wasCancelled);
    EXPECT_FALSE(record.exitCode);
    EXPECT_THAT(record.output, MatchesRegex("(.|\n)*=== Build cancelled at [0-9T:-]+Z ===\n"));
    EXPECT_THAT(record.output, Not(HasSubstr("Build completed")));
    EXPECT_TRUE(state->selectedImageIDs().empty());
    // Asks the engine itself: inspect fails when the tag names no image.
    EXPECT_NE(docker({"image", "inspect", tag}).exitCode, 0);
    EXPECT_FALSE(state->isBatchActionRunning());
}

TEST_F(AppStateRealDockerBuildsTest, DeletingTheStateMidBuildEndsTheBuildAtOnce) {
    auto building = state->buildDockerImage(options("FROM busybox:local\nRUN sleep 30\n"));
    ASSERT_TRUE(waitUntil([this] {
        scheduler->advance(std::chrono::seconds(2));
        return history().output.find("RUN sleep 30") != std::string::npos;
    }));
    const auto deleted = std::chrono::steady_clock::now();
    // The running build loses its state here. From now on history() has nothing to read, so only
    // the task's end and the time it took are checked.
    state.reset();
    QCoro::waitFor(building);
    // The request went with the state: nothing waited for the step.
    EXPECT_LT(std::chrono::steady_clock::now() - deleted, std::chrono::seconds(15));
}

TEST_F(AppStateRealDockerBuildsTest, ABuildWhileDockerIsRestrictedFailsAtOnceWithExitCodeOne) {
    // Set before the build starts, so the refusal comes ahead of the first step, as the missing
    // "Step 1/" confirms.
    state->setDockerNavigationRestricted(true);
    QCoro::waitFor(state->buildDockerImage(options("FROM busybox:local\nRUN echo built > /built\n")));
    const BuildHistoryRecord& record = history();
    EXPECT_EQ(record.exitCode, 1);
    // The error text must be followed directly by the failure marker. The match stops before the
    // time, which differs from run to run; the next check covers the line's end.
    EXPECT_THAT(record.output, HasSubstr(std::string("\nError: ") + DockerSocketAccessError::unavailable().what() +
                                         "\n=== Build failed (exit code 1) at "));
    EXPECT_THAT(record.output, EndsWith("Z ===\n"));
    EXPECT_THAT(record.output, Not(HasSubstr("Step 1/")));
    EXPECT_NE(docker({"image", "inspect", tag}).exitCode, 0);
    EXPECT_TRUE(state->dockerNavigationRestricted());
    EXPECT_FALSE(state->isBatchActionRunning());
    EXPECT_FALSE(state->activeError());
}

} // namespace
} // namespace pallinor::test
