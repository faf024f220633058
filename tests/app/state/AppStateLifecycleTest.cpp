/*
 * Drives the start, stop and page changes of an AppState against a fake `container` and a clock
 * that moves only when a test advances it. startState() runs a whole start and drains what it left
 * behind; tests that interrupt a start hold its task themselves and end it with finish().
 * refreshedWithin() then advances the clock and tells by lastRefreshDate whether the refresh loop
 * ran. The number of pending timers shows whether there is one loop or two.
 */
#include "AppStateTestSupport.h"

#include "app/docker/UnixHttpServer.h"
#include "app/state/DockerSocketAccessError.h"
#include "support/CaseName.h"
#include "support/FakeContainer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace pallinor::test {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until a coroutine the test holds has ended.
void finish(const QCoro::Task<>& task) {
    const QDeadlineTimer deadline(30s);
    QTimer wake;
    // WaitForMoreEvents sleeps until an event arrives. The 10 ms timer supplies one, so the loop
    // gets back to its condition and the 30 s limit works even when nothing else happens.
    wake.start(10);
    while (!task.isReady() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(task.isReady());
}

// Holds the version check back for 500 ms, which leaves start() suspended long enough for a test
// to stop it, start another or delete the state.
const Json slowVersion = Json::array(
    {{{"argvPrefix", {"--version"}}, {"delayMs", 500}, {"exit", 0}, {"stdout", "container CLI version 9\n"}}});

// The fake `container` as the container runtime and Docker switched off, on the Containers page: a refresh
// shows itself in lastRefreshDate, and the fake records what the checks ran.
class AppStateLifecycleTest : public FakeContainerTest, public AppStateHarness {
protected:
    // The settings are stored but no state is made here, so a test can still change a setting
    // before its own makeState().
    void SetUp() override {
        FakeContainerTest::SetUp();
        defaults->setBool("firstRunPreviewEnabled", false);
        defaults->setString("containerRuntimeLocation", fakeContainerPath());
        defaults->setBool("dockerEnabled", false);
    }
    void TearDown() override {
        // Null when the test has deleted its state itself. Otherwise the order matters: stop()
        // ends the loop, drain() waits for work under way, and only then is the state destroyed,
        // before the base fixture is torn down.
        if (state) {
            state->stop();
            drain(*state);
            state.reset();
        }
        FakeContainerTest::TearDown();
    }

    void startState() {
        const QCoro::Task<> task = state->start();
        finish(task);
        // start() may return with loads still in the background, as it does for the plug-ins
        // outside the Docker System page.
        drain(*state);
    }
    // True when the page was refreshed while the clock moved on.
    bool refreshedWithin(std::chrono::milliseconds duration) {
        // Cleared first, so that a date left by an earlier refresh can't count.
        state->setLastRefreshDate(std::nullopt);
        scheduler->advance(duration);
        drain(*state);
        return state->lastRefreshDate().has_value();
    }
    std::size_t callsOf(const std::vector<std::string>& argv) const {
        const auto calls = recordedCalls();
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), argv));
    }

    std::unique_ptr<AppState> state;
};

TEST_F(AppStateLifecycleTest, TheLoopRefreshesEveryTenSeconds) {
    state = makeState();
    startState();
    EXPECT_TRUE(state->lastRefreshDate());
    // The clock carries on between the two calls: nothing after 9 s, then one more second
    // completes the ten.
    EXPECT_FALSE(refreshedWithin(9s));
    EXPECT_TRUE(refreshedWithin(1s));
    // No page counts as the Containers page.
    state->setSelectedMenu(std::nullopt);
    EXPECT_TRUE(refreshedWithin(10s));
}

// release must leave a page that the loop does refresh, so the two page rows move to another page
// instead of clearing a flag. Both functions take the state as an argument, because the table is
// built before any state exists.
struct HoldBackRow {
    std::string name;
    std::function<void(AppState&)> hold;
    std::function<void(AppState&)> release;
};

void PrintTo(const HoldBackRow& row, std::ostream* out) {
    *out << row.name;
}

class AppStateLoopHoldBackTest : public AppStateLifecycleTest, public ::testing::WithParamInterface<HoldBackRow> {};

TEST_P(AppStateLoopHoldBackTest, TheLoopHoldsBackAndResumesByItself) {
    state = makeState();
    startState();
    GetParam().hold(*state);
    // Three periods of ten seconds, so a loop that only skipped one turn would be caught. No
    // start() follows the release either: the loop has to pick up again by itself.
    EXPECT_FALSE(refreshedWithin(30s));
    GetParam().release(*state);
    EXPECT_TRUE(refreshedWithin(10s));
}

// Sets the page alone. selectMenu() would also do what entering a page brings, such as starting
// the stats loop.
void showPage(AppState& state, SidebarItem page) {
    state.setSelectedMenu(page);
}

const HoldBackRow holdBackRows[] = {
    {"a_load_runs", [](AppState& s) { s.setIsLoading(true); },
     [](AppState& s) {
         s.setIsLoading(false);
     }},
    {"a_batch_action_runs", [](AppState& s) { s.setIsBatchActionRunning(true); },
     [](AppState& s) {
         s.setIsBatchActionRunning(false);
     }},
    {"a_container_is_busy", [](AppState& s) { s.setBusyContainerIDs({"web"}); },
     [](AppState& s) {
         s.setBusyContainerIDs({});
     }},
    {"the_stats_page_has_its_own_loop", [](AppState& s) { showPage(s, SidebarItem::stats); },
     [](AppState& s) {
         showPage(s, SidebarItem::images);
     }},
    {"the_docker_volumes_page_has_its_own_timer", [](AppState& s) { showPage(s, SidebarItem::dockerVolume); },
     [](AppState& s) {
         showPage(s, SidebarItem::containers);
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, AppStateLoopHoldBackTest, ::testing::ValuesIn(holdBackRows), CaseName());

TEST_F(AppStateLifecycleTest, AfterStopNothingRefreshesAndAStartAfterItRunsAgain) {
    state = makeState();
    startState();
    state->stop();
    EXPECT_FALSE(refreshedWithin(1h));

    state->setLastRefreshDate(std::nullopt);
    startState();
    EXPECT_TRUE(state->lastRefreshDate());
    EXPECT_TRUE(refreshedWithin(10s));
}

TEST_F(AppStateLifecycleTest, ASecondStartAfterTheFirstDoesNothing) {
    state = makeState();
    startState();
    state->setLastRefreshDate(std::nullopt);
    startState();
    EXPECT_FALSE(state->lastRefreshDate());
    // Still the one loop.
    EXPECT_EQ(scheduler->pendingTimerCount(), 1u);
}

TEST_F(AppStateLifecycleTest, AStartWhileOneRunsReturnsAtOnce) {
    setFaults(slowVersion);
    state = makeState();
    const QCoro::Task<> first = state->start();
    // The first start is suspended in the slow version check here. The second finds it running and
    // completes without waiting, so the check is run once and one loop timer is left.
    const QCoro::Task<> second = state->start();
    EXPECT_FALSE(first.isReady());
    EXPECT_TRUE(second.isReady());
    finish(first);
    drain(*state);
    EXPECT_EQ(state->containerVersion(), "container CLI version 9");
    EXPECT_EQ(callsOf({"--version"}), 1u);
    EXPECT_EQ(scheduler->pendingTimerCount(), 1u);
}

TEST_F(AppStateLifecycleTest, AStopDuringTheChecksKeepsThatStartFromStoringOrLooping) {
    setFaults(slowVersion);
    state = makeState();
    const QCoro::Task<> stopped = state->start();
    // stop() doesn't end the suspended coroutine, which still has to be finished. When the version
    // arrives, that start no longer counts: it ends without storing the version or asking for the
    // system status.
    state->stop();
    finish(stopped);
    drain(*state);
    EXPECT_FALSE(state->containerVersion());
    EXPECT_FALSE(state->systemStatus());
    EXPECT_EQ(callsOf({"system", "status", "--format", "json"}), 0u);
    EXPECT_FALSE(state->lastRefreshDate());
    EXPECT_FALSE(refreshedWithin(1h));

    // The next start() is a new one and runs in full.
    startState();
    EXPECT_EQ(state->containerVersion(), "container CLI version 9");
    EXPECT_TRUE(state->isContainerSystemRunning());
    EXPECT_TRUE(refreshedWithin(10s));
}

TEST_F(AppStateLifecycleTest, AStartStoppedWhileAnotherBeginsLeavesOneLoop) {
    setFaults(slowVersion);
    state = makeState();
    const QCoro::Task<> stopped = state->start();
    state->stop();
    // Now two starts are suspended at once. The stopped one must not pass for the current one when
    // it resumes, or each would set up a loop and two timers would be pending.
    const QCoro::Task<> current = state->start();
    finish(stopped);
    finish(current);
    drain(*state);
    EXPECT_EQ(state->containerVersion(), "container CLI version 9");
    EXPECT_EQ(scheduler->pendingTimerCount(), 1u);
}

TEST_F(AppStateLifecycleTest, OnGetStartedThePageComesFirstAndAPageLeftIsNotForced) {
    defaults->remove("firstRunPreviewEnabled");
    setFaults(slowVersion);
    state = makeState();
    ASSERT_EQ(state->selectedMenu(), SidebarItem::firstRunPreview);
    const QCoro::Task<> task = state->start();
    finish(task);
    // start() is done while the checks still run.
    EXPECT_FALSE(state->containerVersion());
    EXPECT_EQ(scheduler->pendingTimerCount(), 1u);
    // The Get Started page's own first refresh lists the containers once.
    const std::size_t listed = callsOf({"ls", "--all", "--format", "json"});

    state->selectMenu(SidebarItem::containers, false);
    // Cleared while the checks still run. They end during the drain and store the version, but
    // must not refresh the page, since Get Started is no longer shown.
    state->setLastRefreshDate(std::nullopt);
    drain(*state);
    EXPECT_EQ(state->containerVersion(), "container CLI version 9");
    EXPECT_FALSE(state->lastRefreshDate());
    EXPECT_EQ(callsOf({"ls", "--all", "--format", "json"}), listed);
}

TEST_F(AppStateLifecycleTest, BlanksAsTheSocketLocationStillLoadThePlugins) {
    state = makeState();
    // Set on the live state, where the blanks are kept and count as a location that was given;
    // stored blanks, in the next test, load as none. The old plug-ins put in next show that the
    // failed load clears them.
    state->setDockerSocketLocation("   ");
    state->setDockerPlugins(DockerPluginSnapshot(DockerPluginSnapshot::ValuesByType{{"Network", {"bridge"}}}));
    startState();
    EXPECT_FALSE(state->dockerPlugins());
    EXPECT_EQ(state->dockerPluginLoadError(), DockerSocketAccessError::socketLocationNotConfigured().what());
    EXPECT_TRUE(state->dockerNavigationRestricted());
}

TEST_F(AppStateLifecycleTest, StoredBlanksLoadAsNoSocketAndLoadNoPlugins) {
    defaults->setString("dockerSocketLocation", "   ");
    state = makeState();
    startState();
    EXPECT_FALSE(state->dockerSocketLocation());
    EXPECT_FALSE(state->dockerPluginLoadError());
}

const std::string infoBody = R"({"Plugins":{"Network":["bridge"],"Volume":["local"]}})";

// An engine that answers the plug-in request after a while.
class AppStateStartPluginsTest : public AppStateLifecycleTest, public ::testing::WithParamInterface<bool> {
protected:
    UnixHttpServer engine{(folder.path() / "engine.sock").string(), [](const UnixHttpServer::Request&) {
                              UnixHttpServer::Response response = UnixHttpServer::reply(200, infoBody);
                              // Keeps the plug-in request open past the end of a start that
                              // doesn't wait for it.
                              response.steps.front().delay = 300ms;
                              return response;
                          }};
};

TEST_P(AppStateStartPluginsTest, OnlyTheDockerSystemPageWaitsForThePlugins) {
    const bool dockerSystemPage = GetParam();
    defaults->setBool("dockerEnabled", true);
    defaults->setString("dockerSocketLocation", engine.socketPath());
    state = makeState();
    // Chosen before start(), which decides by the page shown whether to wait.
    if (dockerSystemPage) {
        showPage(*state, SidebarItem::dockerSystem);
    }
    const QCoro::Task<> task = state->start();
    finish(task);
    ASSERT_EQ(state->selectedMenu() == SidebarItem::dockerSystem, dockerSystemPage);
    // True for the Containers page, where the load goes on in the background; on Docker System
    // start() ended only after the answer.
    EXPECT_EQ(state->isLoadingDockerPlugins(), !dockerSystemPage);
    drain(*state);
    EXPECT_EQ(state->dockerNetworkPlugins(), std::vector<std::string>{"bridge"});
    EXPECT_EQ(scheduler->pendingTimerCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Pages, AppStateStartPluginsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& page) {
                             return page.param ? "docker_system" : "containers";
                         });

TEST_F(AppStateLifecycleTest, SelectingThePageAlreadyShownDoesNothing) {
    state = makeState();
    state->selectMenu(SidebarItem::images, true);
    drain(*state);
    EXPECT_TRUE(state->lastRefreshDate());

    state->setLastRefreshDate(std::nullopt);
    // The selection is a marker: changing the page clears it, so it shows that the second call did
    // nothing.
    state->setSelectedImageIDs({"alpine"});
    state->selectMenu(SidebarItem::images, true);
    drain(*state);
    EXPECT_FALSE(state->lastRefreshDate());
    EXPECT_EQ(state->selectedImageIDs(), IdentifierSet{"alpine"});
}

TEST_F(AppStateLifecycleTest, LeavingAPageClearsItsSelectionsAndClosesItsPanels) {
    state = makeState();
    state->setSelectedContainerIDs({"web"});
    state->setSelectedImageIDs({"alpine"});
    state->setShowImageRunPanel(true);
    state->setShowLogsPanel(true);
    state->setLogsContainerID("web");
    state->setLogsOutput("log line");
    state->setShowCommandPanel(true);
    state->setCommandContainerID("web");
    state->setCommandOutput("output line");

    // false asks for no refresh, which is why lastRefreshDate is still empty at the end.
    state->selectMenu(SidebarItem::images, false);
    drain(*state);
    EXPECT_EQ(state->selectedMenu(), SidebarItem::images);
    EXPECT_TRUE(state->selectedContainerIDs().empty());
    EXPECT_TRUE(state->selectedImageIDs().empty());
    EXPECT_FALSE(state->showImageRunPanel());
    EXPECT_FALSE(state->showLogsPanel());
    EXPECT_FALSE(state->logsContainerID());
    EXPECT_FALSE(state->showCommandPanel());
    EXPECT_FALSE(state->commandContainerID());
    // The texts stay for when a panel opens again.
    EXPECT_EQ(state->logsOutput(), "log line");
    EXPECT_EQ(state->commandOutput(), "output line");
    EXPECT_FALSE(state->lastRefreshDate());
}

TEST_F(AppStateLifecycleTest, SelectingStatsTwiceStartsItsLoopOnce) {
    state = makeState();
    state->selectMenu(SidebarItem::stats, true);
    // Counted after the first selection, so that a second loop would raise it.
    const std::size_t timers = scheduler->pendingTimerCount();
    state->selectMenu(SidebarItem::stats, true);
    EXPECT_EQ(scheduler->pendingTimerCount(), timers);
    // Leaving the page ends its loop.
    state->selectMenu(SidebarItem::containers, false);
    drain(*state);
}

TEST_F(AppStateLifecycleTest, TheEnvManagerListsTheShellsVariablesAndMakesTheFirstSetCurrent) {
    state = makeState();
    state->createNewEnvironment("staging");
    // Emptied, so that the current set found below was chosen on entering the page.
    state->setCurrentEnvironmentID(std::nullopt);

    state->selectMenu(SidebarItem::env, true);
    drain(*state);
    ASSERT_EQ(state->environments().size(), 1u);
    EXPECT_EQ(state->currentEnvironmentID(), state->environments().front().id);
    const std::vector<SystemEnvVar>& variables = state->systemEnvVars();
    const auto path =
        std::find_if(variables.begin(), variables.end(), [](const SystemEnvVar& v) { return v.key == "PATH"; });
    ASSERT_NE(path, variables.end());
    EXPECT_EQ(path->value, std::getenv("PATH"));
    // The page has no refresh of its own.
    EXPECT_FALSE(state->lastRefreshDate());
}

TEST_F(AppStateLifecycleTest, UnderAFixtureStartReachesNoRuntime) {
    // Nothing listens here, so an attempt to load the plug-ins would leave an error.
    defaults->setString("dockerSocketLocation", (folder.path() / "nothing.sock").string());
    AppStateDependencies dependencies = makeDependencies();
    dependencies.uiTestFixture = UITestFixture::phase5cDiagnostics;
    state = std::make_unique<AppState>(std::move(dependencies));
    // These values are markers: a check that reached a runtime would overwrite them.
    state->setContainerVersion("fixture");
    state->setDockerVersion("fixture");
    state->setSystemStatus(SystemStatus{"running"});
    startState();
    const QCoro::Task<> status = state->loadSystemStatus();
    finish(status);
    EXPECT_TRUE(recordedCalls().empty());
    EXPECT_EQ(state->containerVersion(), "fixture");
    EXPECT_EQ(state->dockerVersion(), "fixture");
    EXPECT_EQ(state->systemStatus()->status, "running");
    EXPECT_FALSE(state->dockerPluginLoadError());
}

TEST_F(AppStateLifecycleTest, DeletingTheStateWhileStartIsSuspendedIsSafe) {
    setFaults(slowVersion);
    state = makeState();
    const QCoro::Task<> task = state->start();
    ASSERT_FALSE(task.isReady());
    // Taken before the state goes: the shared pointer keeps the counter alive, and there is no
    // state left to hand to drain() afterwards.
    const std::shared_ptr<BackgroundTasks::Counter> counter = state->backgroundTaskCounter();
    // The task object outlives the state, so its coroutine resumes with the state gone and must
    // still end.
    state.reset();
    finish(task);
    ASSERT_TRUE(BackgroundTasks::drain(counter));
}

} // namespace
} // namespace pallinor::test
