// The system pages against the fake `container`: the log window (`system logs --last`), its follow through the
// shared logs follow, the filter, and starting the container system.
#include "FakeContainerStateTest.h"

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <fstream>

namespace pallinor::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Follow tasks have a counter of their own, apart from the state's background tasks, so `drain`
// returns while a follow is still running. Text that a follow delivers is therefore awaited with
// `waitUntil`.
class AppStateSystemLogsTest : public FakeContainerStateTest {
protected:
    void SetUp() override {
        FakeContainerStateTest::SetUp();
        // Kept here so that TearDown can still drain the follows after a test has deleted the
        // state.
        follows = state->followTaskCounter();
    }

    // closeLogs ends the shared follow, a system-log one too; its task is drained, also when the test deleted the
    // state.
    void TearDown() override {
        // A follow runs until it is ended, so closing comes before the drain. The drain is an
        // EXPECT so that the base's TearDown runs even when it fails.
        if (state) {
            state->closeLogs();
        }
        EXPECT_TRUE(BackgroundTasks::drain(follows));
        FakeContainerStateTest::TearDown();
    }

    // The fake serves `system.log` as the system log and `<id>.out` as a container's output. The
    // stream is a temporary, so the text is flushed and the file closed before the method returns.
    void appendToLog(const std::string& file, const std::string& text) const {
        std::filesystem::create_directories(stateDirectory() / "logs");
        std::ofstream(stateDirectory() / "logs" / file, std::ios::app | std::ios::binary) << text;
    }

    // Starts a follow and returns once its first line has arrived. The old window text is there so
    // that a follow which did not empty it would show. The signal is connected after that text is
    // set, so `replacements` records only what the follow causes.
    void followSystemLog() {
        appendToLog("system.log", "first\n");
        state->setSystemLogsOutput("old window\n");
        QObject::connect(state.get(), &AppState::changed, [this](AppStateField field) {
            if (field == AppStateField::systemLogsOutput) {
                replacements.push_back(state->systemLogsOutput());
            }
        });
        state->toggleFollowSystemLogs();
        drain(*state);
        ASSERT_TRUE(waitUntil([this] { return state->systemLogsOutput() == "first\n"; })) << state->systemLogsOutput();
    }

    std::shared_ptr<BackgroundTasks::Counter> follows;
    // The output at each announcement of the field; appended text is not expected to show up here.
    std::vector<std::string> replacements;
};

TEST_F(AppStateSystemLogsTest, TheWindowReachesTheFakeAfterLast) {
    appendToLog("system.log", "booted\n");
    // Seconds are passed as a bare number, the other periods with their first letter: 5 minutes
    // becomes `5m`. The last row does not fit in 32 bits, so a narrower type on the way would
    // change the argument.
    const std::pair<std::pair<std::int64_t, std::string>, std::string> windows[] = {
        {{300, "seconds"}, "300"},
        {{5, "minutes"}, "5m"},
        {{2, "hours"}, "2h"},
        {{1, "days"}, "1d"},
        {{5'000'000'000, "seconds"}, "5000000000"}};
    for (const auto& [window, argument] : windows) {
        state->setSystemLogsLastValue(window.first);
        state->setSystemLogsLastPeriod(window.second);
        // Emptied each time, so that the text checked below must come from this fetch and not from
        // the previous row.
        state->setSystemLogsOutput({});
        QCoro::waitFor(state->refreshSystemLogs());
        EXPECT_EQ(callsOf("system").back(), (std::vector<std::string>{"system", "logs", "--last", argument}));
        EXPECT_EQ(state->systemLogsOutput(), "booted\n") << argument;
        EXPECT_FALSE(state->isLoadingSystemLogs());
    }
}

TEST_F(AppStateSystemLogsTest, AFailedWindowFetchShowsTheErrorAndClearsItsFlag) {
    setFaults(Json::array({fault({"system", "logs"}, 1, "Error: log service down")}));
    QCoro::waitFor(state->refreshSystemLogs());
    // A failed fetch is reported in the log text itself, which is why no alert is expected below.
    EXPECT_THAT(state->systemLogsOutput(), StartsWith("Error: "));
    EXPECT_THAT(state->systemLogsOutput(), HasSubstr("log service down"));
    EXPECT_FALSE(state->isLoadingSystemLogs());
    EXPECT_FALSE(state->activeError());
}

TEST_F(AppStateSystemLogsTest, FollowOnEmptiesTheTextFirstThenAppends) {
    followSystemLog();
    appendToLog("system.log", "second\n");
    ASSERT_TRUE(waitUntil([this] { return state->systemLogsOutput() == "first\nsecond\n"; }));
    // One replacement, the emptying, although two lines have arrived: appends do not announce this
    // field. A listener that relied on it alone would miss the appended text.
    EXPECT_EQ(replacements, std::vector<std::string>{""});
    EXPECT_THAT(callsOf("system"), Contains(std::vector<std::string>{"system", "logs", "--follow"}));
    EXPECT_FALSE(state->isLoadingSystemLogs());
    // The one process left is the `--follow` command, which stays until the follow is closed.
    EXPECT_EQ(runningPids().size(), 1U);
}

TEST_F(AppStateSystemLogsTest, ShowingAContainersLogEndsTheSystemLogFollow) {
    state->setContainers({ContainerRow{.id = "web", .state = "running"}});
    appendToLog("web.out", "web\n");
    followSystemLog();
    state->setFollowLogs(true);
    state->showLogs("web");
    drain(*state);
    ASSERT_TRUE(waitUntil([this] { return state->logsOutput() == "web\n"; }));
    // Only the container's follow is left.
    EXPECT_TRUE(waitUntil([this] { return runningPids().size() == 1; }));
    // Written before the container's line, so that waiting for `more` gives a leftover system
    // follow time to deliver `late` and fail the last check.
    appendToLog("system.log", "late\n");
    appendToLog("web.out", "more\n");
    ASSERT_TRUE(waitUntil([this] { return state->logsOutput() == "web\nmore\n"; }));
    EXPECT_EQ(state->systemLogsOutput(), "first\n");
}

// The opposite direction: both kinds of log share one follow, so starting the system's must end
// the container's.
TEST_F(AppStateSystemLogsTest, FollowingTheSystemLogEndsAContainersFollow) {
    state->setContainers({ContainerRow{.id = "web", .state = "running"}});
    appendToLog("web.out", "web\n");
    state->setFollowLogs(true);
    state->showLogs("web");
    drain(*state);
    ASSERT_TRUE(waitUntil([this] { return state->logsOutput() == "web\n"; }));
    followSystemLog();
    // Polled, because the old follow's process needs a moment to exit after it has been told to.
    EXPECT_TRUE(waitUntil([this] { return runningPids().size() == 1; }));
    appendToLog("web.out", "late\n");
    appendToLog("system.log", "second\n");
    ASSERT_TRUE(waitUntil([this] { return state->systemLogsOutput() == "first\nsecond\n"; }));
    EXPECT_EQ(state->logsOutput(), "web\n");
}

TEST_F(AppStateSystemLogsTest, TheFilterMatchesAnyCaseAndKeepsUpWithAppends) {
    // The text ends in the unfinished line `plain`, which does not match yet and must be
    // remembered for the next append.
    state->setSystemLogsOutput("boot ok\nAn ERROR here\nerror: disk\nplain");
    state->setSystemLogsSearchQuery("ERROR");
    // The matches are joined by newlines without one at the end, even where the source line had
    // one.
    EXPECT_EQ(state->filteredSystemLogsOutput(), "An ERROR here\nerror: disk");
    // The unfinished last line is filtered at each read, and once finished it is kept.
    state->appendSystemLogsOutput(" Error\nmore\nlast error");
    // `plain` and the appended ` Error` form one line, which matches only as a whole; `more` is
    // dropped.
    EXPECT_EQ(state->filteredSystemLogsOutput(), "An ERROR here\nerror: disk\nplain Error\nlast error");
    state->appendSystemLogsOutput(" again\n");
    // `last error` was already shown while unfinished. Now complete, it must appear once, in its
    // longer form.
    EXPECT_EQ(state->filteredSystemLogsOutput(), "An ERROR here\nerror: disk\nplain Error\nlast error again");
    // A replacement starts over.
    state->setSystemLogsOutput("error one\nnone\n");
    EXPECT_EQ(state->filteredSystemLogsOutput(), "error one");
    // A single space is a query; an empty one gives the text itself.
    state->setSystemLogsSearchQuery(" ");
    // `error one` contains a space and `none` does not, so a query that was trimmed to nothing
    // would give both lines.
    EXPECT_EQ(state->filteredSystemLogsOutput(), "error one");
    state->setSystemLogsSearchQuery("");
    EXPECT_EQ(state->filteredSystemLogsOutput(), "error one\nnone\n");
    // A line beyond ASCII is lowercased as a whole: "\u00C9" is "\u00E9", and the Kelvin sign is a "k".
    state->setSystemLogsOutput("\u00C9CHEC total\nplain kit\n5 \u212A\nlast");
    state->setSystemLogsSearchQuery("\u00E9chec");
    // Lowercasing serves the comparison alone; the result keeps the line's original spelling.
    EXPECT_EQ(state->filteredSystemLogsOutput(), "\u00C9CHEC total");
    state->setSystemLogsSearchQuery("K");
    EXPECT_EQ(state->filteredSystemLogsOutput(), "plain kit\n5 \u212A");
}

TEST_F(AppStateSystemLogsTest, AFailedStartAlertsAndReloadsNoStatus) {
    setFaults(Json::array({fault({"system", "start"}, 1, "Error: cannot start the services")}));
    QCoro::waitFor(state->startSystem());
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Failed to Start System");
    EXPECT_THAT(state->activeError()->message, HasSubstr("cannot start the services"));
    // The whole list of `system` calls is compared, so a status call after the failed start would
    // break the test.
    EXPECT_EQ(callsOf("system"), (std::vector<std::vector<std::string>>{{"system", "start"}}));
}

TEST_F(AppStateSystemLogsTest, AStartReloadsTheStatus) {
    // The model starts as stopped, so the `running` read below must come from a status fetched
    // after the start.
    changeState([](Json& model) { model["systemStatus"] = "stopped"; });
    QCoro::waitFor(state->startSystem());
    EXPECT_FALSE(state->activeError());
    ASSERT_TRUE(state->systemStatus());
    EXPECT_EQ(state->systemStatus()->status, "running");
}

} // namespace
} // namespace pallinor::test
