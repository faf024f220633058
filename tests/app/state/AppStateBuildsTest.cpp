// Builds of the container runtime against the fake `container build` (its steps, FAKE_CONTAINER_BUILD_STEPS,
// a "FAIL" Dockerfile, fault rules), the flush of the history on the manual clock, and cancellation.
#include "FakeContainerStateTest.h"

#include "support/CaseName.h"

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

#include <cstdlib>
#include <fstream>

namespace pallinor::test {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

class AppStateBuildsTest : public FakeContainerStateTest {
protected:
    void SetUp() override {
        FakeContainerStateTest::SetUp();
        context = tempPath() / "demo";
        std::filesystem::create_directories(context);
        writeDockerfile("FROM scratch\n");
    }

    void TearDown() override {
        ::unsetenv("FAKE_CONTAINER_BUILD_STEPS");
        ::unsetenv("FAKE_CONTAINER_BUILD_STEP_BYTES");
        FakeContainerStateTest::TearDown();
    }

    void writeDockerfile(const std::string& text) const { std::ofstream(context / "Dockerfile") << text; }

    void build(std::vector<std::string> tags) {
        QCoro::waitFor(state->buildImage((context / "Dockerfile").string(), context.string(), std::move(tags), {}));
    }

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
    EXPECT_THAT(record.output, MatchesRegex("(.|\n)*=== Build completed at [0-9T:-]+Z ===\n"));
    EXPECT_EQ(record.exitCode, 0);
    EXPECT_FALSE(record.isRunning);
    EXPECT_EQ(state->selectedBuildHistoryID(), "container::app:1");
    ASSERT_EQ(state->selectedImageIDs().size(), 1U);
    const std::string imageID = *state->selectedImageIDs().begin();
    const auto saved = state->imageBuildLogs().loadBuildLog(imageID, ObjectCreatorCommand::container);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->buildOutput, record.output);
    EXPECT_FALSE(state->isBatchActionRunning());
    EXPECT_EQ(changes[AppStateField::isBatchActionRunning], 2);
    EXPECT_FALSE(state->activeError());
}

TEST_F(AppStateBuildsTest, AFailedCommandEndsWithItsExitCode) {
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
    EXPECT_EQ(output.find("Error: build failed"), output.rfind("Error: build failed")) << output;
    EXPECT_EQ(history("container::demo (untagged)").exitCode, 1);
    EXPECT_EQ(state->selectedBuildHistoryID(), "container::demo (untagged)");
}

TEST_F(AppStateBuildsTest, TheHistoryIsPublishedEveryTwoSecondsWhileTheBuildRuns) {
    ::setenv("FAKE_CONTAINER_BUILD_STEPS", "40", 1);
    auto building = state->buildImage((context / "Dockerfile").string(), context.string(), {"app:1"}, {});
    ASSERT_TRUE(waitUntil([this] { return !runningPids().empty(); }));
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(changes[AppStateField::buildHistories], 1);
    scheduler->advance(std::chrono::milliseconds(1999));
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(changes[AppStateField::buildHistories], 1);
    scheduler->advance(std::chrono::milliseconds(1));
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(changes[AppStateField::buildHistories], 2);
    EXPECT_THAT(history("container::app:1").output, HasSubstr("Step 1/40\n"));
    state->cancelBuildHistory("container::app:1");
    QCoro::waitFor(building);
}

TEST_F(AppStateBuildsTest, ALargeBuildPublishesItsHistoryAtMostOncePerFlush) {
    // 20 steps of 1 MiB each: thousands of pieces, which must not each publish the whole history.
    ::setenv("FAKE_CONTAINER_BUILD_STEPS", "20", 1);
    ::setenv("FAKE_CONTAINER_BUILD_STEP_BYTES", "1048576", 1);
    const QCoro::Task<> building =
        state->buildImage((context / "Dockerfile").string(), context.string(), {"app:1"}, {});
    int ticks = 0;
    while (!building.isReady() && ticks < 600) {
        scheduler->advance(std::chrono::seconds(2));
        ++ticks;
        waitUntil([&building] { return building.isReady(); }, std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(building.isReady());
    // Besides the begin and the completion, one at most per flush.
    EXPECT_LE(changes[AppStateField::buildHistories], ticks + 2);
    EXPECT_GE(changes[AppStateField::buildHistories], 3) << "the flush published nothing while the build ran";
    const std::string& output = history("container::app:1").output;
    EXPECT_GT(output.size(), 20U * 1048576U);
    EXPECT_THAT(output, HasSubstr("Step 20/20\n"));
    // The footer is searched for, not matched: a pattern over 20 MB is slow.
    EXPECT_THAT(output.substr(output.rfind('\n', output.size() - 2) + 1),
                MatchesRegex("=== Build completed at [0-9T:-]+Z ===\n"));
}

TEST_F(AppStateBuildsTest, ACancelledBuildEndsCancelledAndLeavesNoProcess) {
    ::setenv("FAKE_CONTAINER_BUILD_STEPS", "100", 1);
    auto building = state->buildImage((context / "Dockerfile").string(), context.string(), {"app:1"}, {});
    // The cancel action arrives once the stream is made.
    ASSERT_TRUE(waitUntil([this] {
        state->cancelBuildHistory("container::app:1");
        return history("container::app:1").cancellationRequested;
    }));
    state->cancelBuildHistory("container::app:1");
    QCoro::waitFor(building);
    const BuildHistoryRecord& record = history("container::app:1");
    EXPECT_TRUE(record.wasCancelled);
    EXPECT_FALSE(record.exitCode);
    EXPECT_EQ(record.output.find("Cancellation requested"), record.output.rfind("Cancellation requested"));
    EXPECT_THAT(record.output, MatchesRegex("(.|\n)*=== Build cancelled at [0-9T:-]+Z ===\n"));
    EXPECT_TRUE(waitUntil([this] { return runningPids().empty(); }));
    // A cancelled build selects nothing new.
    EXPECT_TRUE(state->selectedImageIDs().empty());
}

ImageRow image(std::string id, std::string name,
               std::optional<ObjectCreatorCommand> creator = ObjectCreatorCommand::container) {
    ImageRow row;
    row.id = std::move(id);
    row.name = std::move(name);
    row.creatorCommand = creator;
    return row;
}

// A build's tags, the images listed when it starts and after its refresh, and what it selects and saves.
struct SelectionRow {
    std::string name{};
    std::vector<std::string> tags{};
    std::vector<ImageRow> before{};
    std::vector<ImageRow> after{};
    bool fails = false;
    IdentifierSet selectedImages{};
    std::optional<std::string> selectedHistory{};
    IdentifierSet savedLogs{};
    std::vector<std::string> histories{};
};

void PrintTo(const SelectionRow& row, std::ostream* out) {
    *out << row.name;
}

class AppStateBuildSelectionTest : public AppStateBuildsTest, public ::testing::WithParamInterface<SelectionRow> {};

TEST_P(AppStateBuildSelectionTest, TheBuiltImageIsSelectedAndGetsTheLog) {
    const SelectionRow& row = GetParam();
    ::setenv("FAKE_CONTAINER_BUILD_STEPS", "1", 1);
    if (row.fails) {
        setFaults(Json::array({fault({"build"}, 3)}));
    }
    // This page's refresh lists no images, so the lists are the table's.
    state->setSelectedMenu(SidebarItem::preferences);
    state->setImages(row.before);
    auto building = state->buildImage((context / "Dockerfile").string(), context.string(), row.tags, {});
    state->setImages(row.after);
    QCoro::waitFor(building);
    EXPECT_EQ(state->selectedImageIDs(), row.selectedImages);
    EXPECT_EQ(state->selectedBuildHistoryID(), row.selectedHistory);
    for (const ImageRow& listed : row.after) {
        EXPECT_EQ(state->imageBuildLogs().loadBuildLog(listed.id, ObjectCreatorCommand::container).has_value(),
                  row.savedLogs.contains(listed.id))
            << listed.id;
    }
    std::vector<std::string> histories;
    for (const auto& [id, record] : state->buildHistories()) {
        histories.push_back(id);
    }
    EXPECT_EQ(histories, row.histories);
}

const ImageRow base = image("base", "base:1");

const SelectionRow selectionRows[] = {
    {.name = "a_tag_naming_a_listed_image_selects_it_and_saves_only_its_log",
     .tags = {" app:1 "},
     .before = {base, image("a1", "app:1")},
     .after = {base, image("a1", "app:1"), image("other", "other:1")},
     .selectedImages = {"a1"},
     .selectedHistory = "container::app:1",
     .savedLogs = {"a1"},
     .histories = {"container::app:1"}},
    {.name = "the_one_new_image_of_an_untagged_build_takes_its_history",
     .tags = {},
     .before = {base},
     .after = {base, image("n1", "demo:latest")},
     .selectedImages = {"n1"},
     .selectedHistory = "container::demo:latest",
     .savedLogs = {"n1"},
     .histories = {"container::demo:latest"}},
    {.name = "two_new_images_both_get_the_log_and_the_untagged_history_stays",
     .tags = {},
     .before = {base},
     .after = {base, image("n1", "demo:latest"), image("n2", "demo:2")},
     .selectedHistory = "container::demo (untagged)",
     .savedLogs = {"n1", "n2"},
     .histories = {"container::demo (untagged)"}},
    {.name = "app_does_not_match_app_latest_so_the_new_image_is_selected_and_nothing_moves",
     .tags = {"app"},
     .before = {base},
     .after = {base, image("n1", "app:latest")},
     .selectedImages = {"n1"},
     .selectedHistory = "container::app:latest",
     .savedLogs = {"n1"},
     .histories = {"container::app"}},
    {.name = "a_matched_row_without_creator_selects_no_history",
     .tags = {"app:1"},
     .before = {},
     .after = {image("a1", "app:1", std::nullopt)},
     .selectedImages = {"a1"},
     .selectedHistory = std::nullopt,
     .savedLogs = {"a1"},
     .histories = {"container::app:1"}},
    {.name = "a_new_row_without_creator_keeps_the_untagged_history",
     .tags = {},
     .before = {base},
     .after = {base, image("n1", "demo:latest", std::nullopt)},
     .selectedHistory = "container::demo (untagged)",
     .savedLogs = {"n1"},
     .histories = {"container::demo (untagged)"}},
    {.name = "a_failed_build_saves_the_existing_images_log_and_selects_nothing_new",
     .tags = {"app:1"},
     .before = {base, image("a1", "app:1")},
     .after = {base, image("a1", "app:1")},
     .fails = true,
     .selectedHistory = "container::app:1",
     .savedLogs = {"a1"},
     .histories = {"container::app:1"}},
};

INSTANTIATE_TEST_SUITE_P(Table, AppStateBuildSelectionTest, ::testing::ValuesIn(selectionRows), CaseName());

TEST_F(AppStateBuildsTest, DeletingTheStateMidBuildEndsTheProcess) {
    ::setenv("FAKE_CONTAINER_BUILD_STEPS", "100", 1);
    auto building = state->buildImage((context / "Dockerfile").string(), context.string(), {"app:1"}, {});
    ASSERT_TRUE(waitUntil([this] { return !runningPids().empty(); }));
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    state.reset();
    QCoro::waitFor(building);
    EXPECT_TRUE(waitUntil([this] { return runningPids().empty(); }));
}

} // namespace
} // namespace pallinor::test
