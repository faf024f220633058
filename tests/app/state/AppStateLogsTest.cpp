// The logs panel against the fake `container`: the one-shot fetch and its failures, the follow through the
// fake's `logs --follow` (which prints what is appended to its log file) and what ends it, and stale fetches.
#include "FakeContainerStateTest.h"

#include "app/container/ContainerBackend.h"
#include "support/CaseName.h"

#include <gmock/gmock.h>

#include <fstream>

namespace pallinor::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

class AppStateLogsTest : public FakeContainerStateTest {
protected:
    void SetUp() override {
        FakeContainerStateTest::SetUp();
        state->setContainers(
            {ContainerRow{.id = "web", .state = "running"}, ContainerRow{.id = "job", .state = "stopped"}});
        QObject::connect(state.get(), &AppState::logsOutputAppended,
                         [this](std::string_view chunk) { appended += chunk; });
    }

    // A follow still running at the end is ended and its task allowed to finish, so no suspended task outlives
    // the test (the state ends its followers, and the follow returns at its next turn of the event loop).
    void TearDown() override {
        if (state) {
            state->closeLogs();
            EXPECT_TRUE(BackgroundTasks::drain(state->followTaskCounter()));
        }
        FakeContainerStateTest::TearDown();
    }

    void appendToLog(const std::string& file, const std::string& text) const {
        std::filesystem::create_directories(stateDirectory() / "logs");
        std::ofstream(stateDirectory() / "logs" / file, std::ios::app | std::ios::binary) << text;
    }

    void followWeb() {
        appendToLog("web.out", "first\n");
        state->setFollowLogs(true);
        state->showLogs("web");
        drain(*state);
        ASSERT_TRUE(waitUntil([this] { return state->logsOutput() == "first\n"; })) << state->logsOutput();
    }

    std::string appended;
};

TEST_F(AppStateLogsTest, AFollowAppendsWhatTheLogGainsAsChunks) {
    followWeb();
    appendToLog("web.out", "second\n");
    ASSERT_TRUE(waitUntil([this] { return state->logsOutput() == "first\nsecond\n"; })) << state->logsOutput();
    EXPECT_EQ(appended, "first\nsecond\n");
    // Appends announce themselves only as chunks: the clear at the start is the one change of the text.
    EXPECT_EQ(changes[AppStateField::logsOutput], 0);
    EXPECT_THAT(callsOf("logs"), Contains(std::vector<std::string>{"logs", "--follow", "web"}));
    EXPECT_FALSE(state->isLoadingLogs());
}

TEST_F(AppStateLogsTest, ALongFollowedLogArrivesWholeAndClosingGivesItsMemoryBack) {
    followWeb();
    // Numbered lines over many pipe reads, so a chunk lost, doubled or out of order shows.
    std::string log;
    for (int line = 0; log.size() < (2U << 20); ++line) {
        log += std::to_string(line) + " GET /index.html 200\n";
    }
    appendToLog("web.out", log);
    ASSERT_TRUE(waitUntil([&] { return state->logsOutput().size() >= 6 + log.size(); }));
    EXPECT_TRUE(state->logsOutput() == "first\n" + log);
    EXPECT_TRUE(appended == state->logsOutput());
    state->closeLogs();
    EXPECT_TRUE(state->logsOutput().empty());
    EXPECT_LE(state->logsOutput().capacity(), std::string().capacity());
}

struct FollowEndRow {
    std::string name;
    void (*end)(AppState&);
    std::string textAfter;
};

void PrintTo(const FollowEndRow& row, std::ostream* out) {
    *out << row.name;
}

class AppStateFollowEndTest : public AppStateLogsTest, public ::testing::WithParamInterface<FollowEndRow> {};

TEST_P(AppStateFollowEndTest, EndingTheFollowEndsTheProcessAndAppendsNothingMore) {
    followWeb();
    ASSERT_EQ(runningPids().size(), 1U);
    GetParam().end(*state);
    EXPECT_TRUE(waitUntil([this] { return runningPids().empty(); }));
    appendToLog("web.out", "late\n");
    waitUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_EQ(state->logsOutput(), GetParam().textAfter);
    EXPECT_EQ(appended, "first\n");
    EXPECT_TRUE(BackgroundTasks::drain(state->followTaskCounter()));
}

const FollowEndRow followEndRows[] = {
    {"closeLogs_clears_the_panel", [](AppState& state) { state.closeLogs(); }, ""},
    {"stop_keeps_the_text", [](AppState& state) { state.stop(); }, "first\n"},
};

INSTANTIATE_TEST_SUITE_P(Table, AppStateFollowEndTest, ::testing::ValuesIn(followEndRows), CaseName());

TEST_F(AppStateLogsTest, DeletingTheStateMidFollowEndsTheProcessAndTheFollow) {
    followWeb();
    const auto follows = state->followTaskCounter();
    state.reset();
    EXPECT_TRUE(waitUntil([this] { return runningPids().empty(); }));
    // The process may end inside the cancel itself, before the follow's queued resume has run.
    EXPECT_TRUE(BackgroundTasks::drain(follows));
}

TEST_F(AppStateLogsTest, FollowOffEndsTheStreamAndReplacesTheTextWithOneFetch) {
    followWeb();
    appendToLog("web.out", "second\n");
    state->toggleFollowLogs();
    drain(*state);
    EXPECT_FALSE(state->followLogs());
    EXPECT_EQ(state->logsOutput(), "first\nsecond\n");
    EXPECT_EQ(callsOf("logs").back(), (std::vector<std::string>{"logs", "web"}));
    EXPECT_TRUE(waitUntil([this] { return runningPids().empty(); }));
}

TEST_F(AppStateLogsTest, TheBootModeReachesTheFakeAndAFetchShowsTheLogUnchanged) {
    appendToLog("web.boot", "  booted\n\n");
    state->showLogs("web");
    state->setLogsMode(LogsMode::boot);
    drain(*state);
    EXPECT_EQ(state->logsOutput(), "  booted\n\n");
    // The first fetch (without a mode) and the boot fetch run at once, so the fake may record them in either order.
    EXPECT_THAT(callsOf("logs"), Contains(std::vector<std::string>{"logs", "--boot", "web"}));
    EXPECT_TRUE(state->showLogsPanel());
    EXPECT_FALSE(state->isLoadingLogs());
}

TEST_F(AppStateLogsTest, AMachineLogComesFromTheMachineCommand) {
    appendToLog("machine-dev.out", "kernel\n");
    state->setShowCommandPanel(true);
    state->showMachineLogs("dev");
    drain(*state);
    EXPECT_EQ(state->logsOutput(), "kernel\n");
    EXPECT_FALSE(state->showCommandPanel());
    EXPECT_EQ(callsOf("machine").back(), (std::vector<std::string>{"machine", "logs", "dev"}));
}

TEST_F(AppStateLogsTest, AFailingFetchShowsExactlyTheErrorAndNoAlert) {
    setFaults(Json::array({fault({"logs"}, 2, "no such log")}));
    std::string description;
    try {
        makeContainerBackend(ContainerBackendMode::externalBinary)->fetchContainerLogs("web", false);
    } catch (const std::exception& error) {
        description = error.what();
    }
    ASSERT_THAT(description, HasSubstr("no such log"));
    setFaults(Json::array({fault({"logs"}, 2, "no such log")}));
    state->showLogs("web");
    drain(*state);
    EXPECT_EQ(state->logsOutput(), "Error: " + description);
    EXPECT_FALSE(state->activeError());
    EXPECT_FALSE(state->isLoadingLogs());
}

TEST_F(AppStateLogsTest, ASlowFetchForAnotherContainerLeavesTheNewPanelsText) {
    appendToLog("web.out", "web log\n");
    appendToLog("job.out", "job log\n");
    setFaults(Json::array({{{"argvPrefix", {"logs", "web"}}, {"delayMs", 800}}}));
    state->showLogs("web");
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    state->showLogs("job");
    drain(*state);
    EXPECT_EQ(state->logsContainerID(), "job");
    EXPECT_EQ(state->logsOutput(), "job log\n");
    EXPECT_FALSE(state->isLoadingLogs());
}

TEST_F(AppStateLogsTest, AnUnknownContainerOnlyClearsTheLoadingFlag) {
    state->setIsLoadingLogs(true);
    state->showLogs("gone");
    drain(*state);
    EXPECT_TRUE(state->logsOutput().empty());
    EXPECT_FALSE(state->isLoadingLogs());
    EXPECT_TRUE(callsOf("logs").empty());
}

} // namespace
} // namespace pallinor::test
