/*
 * Drives AppState's Docker side against a local HTTP server on a Unix socket, and in two tests
 * against a real engine. Saving a socket location starts a background load of the plug-ins, and
 * draining waits for it; the outcome decides whether Docker is restricted, which error is shown
 * and what data stays. The tests switch the server's reply between loads to tell an engine that
 * answers badly from one that is paused or out of reach. Others cover a failed container run, a
 * state deleted during a call, and the events output.
 */
#include "AppStateTestSupport.h"

#include "app/docker/DockerSocketError.h"
#include "app/docker/UnixHttpServer.h"
#include "app/process/RealCLIProcessRunner.h"
#include "app/state/DockerSocketAccessError.h"
#include "support/CaseName.h"
#include "support/LoopbackRegistry.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPeers.h"

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <mutex>

namespace pallinor::test {
namespace {

// The plug-in names here are what the later expectations look for, so a change to this body must
// be carried into them.
const std::string infoBody = R"({"Plugins":{"Network":["bridge","overlay"],"Volume":["local"]}})";

// An engine whose reply the test switches between loads.
class FakeEngine {
public:
    explicit FakeEngine(const std::filesystem::path& socketPath)
        : server_(socketPath.string(), [this](const UnixHttpServer::Request&) { return current(); }) {}

    // The lock is shared with current(), so a request sees either the old reply or the new one,
    // never half of each. The new reply holds for later requests until the next call.
    void answer(UnixHttpServer::Response response) {
        const std::lock_guard lock(mutex_);
        response_ = std::move(response);
    }
    const std::string& socketPath() const { return server_.socketPath(); }

private:
    UnixHttpServer::Response current() {
        const std::lock_guard lock(mutex_);
        return response_;
    }

    std::mutex mutex_;
    UnixHttpServer::Response response_ = UnixHttpServer::reply(200, infoBody);
    // Declared last because its handler uses the mutex and the response: both exist before the
    // server starts and outlive it on destruction.
    UnixHttpServer server_;
};

class AppStateDockerTest : public AppStateTest {
protected:
    AppStateDockerTest() {
        defaults->setString("containerBackendMode", "api");
        state = makeState();
    }

    // Saving a location starts the plug-in load, the one Docker call allowed while Docker is restricted.
    void loadPlugins(const std::string& location) {
        // The save only starts the load, so without the drain a test would read the state before
        // the reply was handled.
        state->saveDockerSocketLocation(location);
        drain(*state);
    }

    FakeEngine engine{folder.path() / "engine.sock"};
    std::unique_ptr<AppState> state;
};

TEST_F(AppStateDockerTest, ASuccessfulLoadStoresThePluginsAndMarksDockerAvailable) {
    // A blank location restricts Docker first, so the check after the load proves that the load
    // lifted the restriction.
    state->saveDockerSocketLocation(" ");
    ASSERT_TRUE(state->dockerNavigationRestricted());
    loadPlugins(engine.socketPath());
    EXPECT_FALSE(state->dockerNavigationRestricted());
    EXPECT_EQ(state->dockerNetworkPlugins(), (std::vector<std::string>{"bridge", "overlay"}));
    EXPECT_FALSE(state->dockerPluginLoadError());
    EXPECT_FALSE(state->isLoadingDockerPlugins());
}

TEST_F(AppStateDockerTest, APausedEngineRestrictsDockerUntilTheNextSuccess) {
    loadPlugins(engine.socketPath());
    // A 503 is taken as a paused engine, and the message inside the JSON body ends up in the error
    // text.
    engine.answer(UnixHttpServer::reply(503, R"({"message":"engine paused"})"));
    loadPlugins(engine.socketPath());
    EXPECT_EQ(state->dockerSystemStatus()->status, "paused");
    EXPECT_TRUE(state->dockerNavigationRestricted());
    EXPECT_EQ(state->dockerPluginLoadError(), "Docker API error (503): engine paused");
    // The failure keeps what the last load found.
    EXPECT_EQ(state->dockerVolumePlugins(), std::vector<std::string>{"local"});

    engine.answer(UnixHttpServer::reply(200, infoBody));
    loadPlugins(engine.socketPath());
    EXPECT_EQ(state->dockerSystemStatus()->status, "running");
    EXPECT_FALSE(state->dockerNavigationRestricted());
}

// One engine reply and what must follow from it. marksUnavailable is used for two checks, since
// Docker becomes restricted and its container list is emptied together or not at all.
struct EngineFailureRow {
    std::string name;
    UnixHttpServer::Response response;
    bool marksUnavailable;
    std::string errorStart;
};

// GoogleTest finds this by overload and prints the row's name in place of the raw bytes of the
// struct.
void PrintTo(const EngineFailureRow& row, std::ostream* out) {
    *out << row.name;
}

class AppStateEngineFailureTest : public AppStateDockerTest, public ::testing::WithParamInterface<EngineFailureRow> {};

TEST_P(AppStateEngineFailureTest, OnlyAnEngineOutOfReachMarksDockerUnavailable) {
    loadPlugins(engine.socketPath());
    // One row is enough to show whether the failure empties the list.
    state->setDockerContainers({ContainerRow{}});
    // Set by hand so the later check can show that none of these failures rewrites the status,
    // unlike a 503.
    state->setDockerSystemStatus(SystemStatus{"running"});
    engine.answer(GetParam().response);
    loadPlugins(engine.socketPath());
    EXPECT_EQ(state->dockerNavigationRestricted(), GetParam().marksUnavailable);
    EXPECT_EQ(state->dockerContainers().empty(), GetParam().marksUnavailable);
    EXPECT_EQ(state->dockerSystemStatus()->status, "running");
    ASSERT_TRUE(state->dockerPluginLoadError());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(state->dockerPluginLoadError()->rfind(GetParam().errorStart, 0), 0u) << *state->dockerPluginLoadError();
    EXPECT_TRUE(state->dockerPlugins());
}

// A 404 or a body that is not JSON still proves that an engine answered, so Docker stays
// available. Bytes that are not HTTP, or no bytes at all, count as a failed connection and
// restrict it.
const EngineFailureRow engineFailureRows[] = {
    {"not_found", UnixHttpServer::reply(404, R"({"message":"page not found"})"), false, "Docker API error (404)"},
    {"reply_not_json", UnixHttpServer::reply(200, "not json"), false, ""},
    {"reply_not_http", {{{std::chrono::milliseconds(0), "garbage\r\n\r\n"}}, false}, true, "Socket connection failed"},
    // Waits out the socket's reply deadline, twice (the versioned path is tried too).
    {"accepts_and_hangs", {{}, true}, true, "Socket connection failed"},
};

INSTANTIATE_TEST_SUITE_P(Table, AppStateEngineFailureTest, ::testing::ValuesIn(engineFailureRows), CaseName());

TEST_F(AppStateDockerTest, NothingListeningEmptiesDockerAndClosesItsPanels) {
    loadPlugins(engine.socketPath());
    ContainerRow row;
    row.id = "web";
    state->setDockerContainers({row});
    // The selection, the logs panel and a Docker-only menu entry are all set up so that the
    // failure has something to close.
    state->setSelectedContainerIDs({"web"});
    state->setShowLogsPanel(true);
    state->setLogsContainerID("web");
    state->setSelectedMenu(SidebarItem::dockerVolume);

    // No server was started at this path, so connecting fails at once rather than by a timeout.
    loadPlugins((folder.path() / "nothing.sock").string());
    EXPECT_TRUE(state->dockerNavigationRestricted());
    EXPECT_TRUE(state->dockerContainers().empty());
    EXPECT_TRUE(state->selectedContainerIDs().empty());
    EXPECT_FALSE(state->showLogsPanel());
    // The volume page gives way to the Docker system page, which stays reachable while Docker is
    // restricted.
    EXPECT_EQ(state->selectedMenu(), SidebarItem::dockerSystem);
    EXPECT_EQ(state->dockerPluginLoadError()->rfind("Socket connection failed", 0), 0u);
}

TEST_F(AppStateDockerTest, ASwitchedOffDockerIsStillAskedButStaysRestricted) {
    state->setDockerNavigationEnabled(false);
    loadPlugins(engine.socketPath());
    // The plug-ins arrive although Docker is switched off, so a successful load alone does not
    // lift a restriction that comes from the switch.
    EXPECT_TRUE(state->dockerPlugins());
    EXPECT_TRUE(state->dockerNavigationRestricted());
}

TEST_F(AppStateDockerTest, TheFailureHandlerMarksOnlyAccessConnectionAndPauseFailures) {
    loadPlugins(engine.socketPath());
    // The return value tells whether the failure says something about Docker as a whole. These
    // three concern a single call, so they return false and leave Docker available.
    EXPECT_FALSE(state->handleDockerCallFailure(DockerSocketError::invalidResponse("x")));
    EXPECT_FALSE(state->handleDockerCallFailure(DockerSocketError::requestFailed("x")));
    EXPECT_FALSE(state->handleDockerCallFailure(std::runtime_error("x")));
    EXPECT_FALSE(state->dockerNavigationRestricted());
    EXPECT_TRUE(state->handleDockerCallFailure(DockerSocketAccessError::unavailable()));
    EXPECT_TRUE(state->handleDockerCallFailure(DockerSocketError::apiError(503, "paused")));
    EXPECT_EQ(state->dockerSystemStatus()->status, "paused");
    EXPECT_TRUE(state->dockerNavigationRestricted());
}

TEST_F(AppStateDockerTest, APausedEngineFailsARunMarksDockerPausedAndStopsTheGrantsServer) {
    loadPlugins(engine.socketPath());
    // The helper's server listens as soon as the grant is made; the missing AWS command does not
    // matter, since no credentials are requested here.
    const auto grant = state->awsProxyManager().startHelper(
        "dev", "eu-west-1", AWSCLIResolver{"/nonexistent/aws", std::make_shared<RealCLIProcessRunner>()},
        AWSIdentity{"123456789012", "arn:aws:iam::123456789012:user/dev", std::nullopt});
    ASSERT_TRUE(loopbackPortAnswers(grant.record.port));
    engine.answer(UnixHttpServer::reply(503, R"({"message":"engine paused"})"));
    // The grant's id travels with the launch, which lets the failed run find the helper and stop
    // it. waitFor runs an event loop until the coroutine has ended.
    QCoro::waitFor(state->runDockerContainer("busybox:local", std::nullopt, DockerSocket::PullPolicy::never, "{}",
                                             std::nullopt, AWSPreparedLaunch{grant.record.id, {}}));
    EXPECT_EQ(state->dockerSystemStatus()->status, "paused");
    EXPECT_TRUE(state->dockerNavigationRestricted());
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Run Container Failed");
    EXPECT_EQ(state->activeError()->message, "Docker API error (503): engine paused");
    EXPECT_TRUE(state->awsProxyManager().records().empty());
    // Checking the port as well as the records shows that the listener itself is gone, not just
    // its entry.
    EXPECT_FALSE(loopbackPortAnswers(grant.record.port));
    EXPECT_FALSE(state->isBatchActionRunning());
}

TEST_F(AppStateDockerTest, DeletingTheStateDuringADockerCallIsSafe) {
    UnixHttpServer::Response late = UnixHttpServer::reply(200, infoBody);
    // The delay of 200 ms keeps the call in flight while the state is destroyed below.
    late.steps.front().delay = std::chrono::milliseconds(200);
    engine.answer(late);
    state->saveDockerSocketLocation(engine.socketPath());
    // Taken before the reset because it is shared: it outlives the state and can still tell when
    // the background work has ended.
    const std::shared_ptr<BackgroundTasks::Counter> counter = state->backgroundTaskCounter();
    state.reset();
    ASSERT_TRUE(BackgroundTasks::drain(counter));
}

TEST_F(AppStateDockerTest, TheEventsTellAnEmptyRangeAndAnUnreadableStart) {
    loadPlugins(engine.socketPath());
    engine.answer(UnixHttpServer::reply(200, ""));
    QCoro::waitFor(state->refreshDockerSystemEvents());
    EXPECT_EQ(state->dockerSystemEventsOutput(), "No events found for the selected time range.");
    state->setDockerSystemEventsSince("abc");
    QCoro::waitFor(state->refreshDockerSystemEvents());
    // A start that cannot be parsed is reported in the output text, and no alert is raised.
    EXPECT_EQ(state->dockerSystemEventsOutput(), "Error: Request failed: Could not parse since timestamp \"abc\"");
    EXPECT_FALSE(state->isLoadingDockerSystemEvents());
    EXPECT_FALSE(state->activeError());
}

class AppStateRealDockerTest : public DockerPeerTest, public AppStateHarness {};

TEST_F(AppStateRealDockerTest, ThePluginsComeFromTheEnginesInfo) {
    const auto state = makeState();
    state->saveDockerSocketLocation("unix://" + dockerSocket());
    drain(*state);
    ASSERT_FALSE(state->dockerPluginLoadError()) << *state->dockerPluginLoadError();
    EXPECT_FALSE(state->dockerNavigationRestricted());
    // Only membership is checked, as an engine may have more plug-ins installed than the built-in
    // ones.
    const std::vector<std::string> volumes = state->dockerVolumePlugins();
    EXPECT_NE(std::find(volumes.begin(), volumes.end(), "local"), volumes.end());
    const std::vector<std::string> networks = state->dockerNetworkPlugins();
    EXPECT_NE(std::find(networks.begin(), networks.end(), "bridge"), networks.end());
}

// Without it the toolbar would read "Unknown" until the Docker System page loaded the status.
TEST_F(AppStateRealDockerTest, SavingTheDockerLocationLoadsTheEnginesStatusWithTheVersion) {
    EnvironmentChanges environment;
    // The variables must be in place before the save and stay until the drain is over, because the
    // work the save starts runs in between.
    exportDockerEnvironment(environment);
    const auto state = makeState();
    state->saveDockerRuntimeLocation(dockerCLIPath());
    drain(*state);
    EXPECT_TRUE(state->dockerVersion());
    ASSERT_TRUE(state->dockerSystemStatus());
    EXPECT_EQ(state->dockerSystemStatus()->status, "running");
    environment.restore();
}

} // namespace
} // namespace pallinor::test
