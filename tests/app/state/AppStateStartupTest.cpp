/*
 * Runs the start-up checks of the container runtime against the fake `container` and reads what
 * they leave in the state: the version, the system status and whether container navigation is
 * restricted. Saving the runtime's path is what starts the checks, in the background, so a test
 * sets its faults first, then configures the path and drains before it looks.
 */
#include "AppStateTestSupport.h"

#include "app/container/ContainerCLI.h"
#include "support/FakeContainer.h"

namespace pallinor::test {
namespace {

class AppStateStartupTest : public FakeContainerTest, public AppStateHarness {
protected:
    void SetUp() override {
        FakeContainerTest::SetUp();
        defaults->setString("dockerSocketLocation", "/run/docker.sock");
        state = makeState();
    }
    void TearDown() override {
        // The state goes before the fake it talks to. A test may already have deleted it;
        // resetting an empty pointer does nothing.
        state.reset();
        FakeContainerTest::TearDown();
    }

    // Configuring the executable runs the start-up checks.
    void configureFakeContainer() {
        state->saveContainerRuntimeLocation(fakeContainerPath());
        drain(*state);
    }

    std::unique_ptr<AppState> state;
};

TEST_F(AppStateStartupTest, AnAnsweringRuntimeIsAvailableWithVersionAndStatus) {
    configureFakeContainer();
    EXPECT_EQ(state->containerVersion(), "container CLI version 0.0.0-fake (build: test)");
    EXPECT_FALSE(state->containerNavigationRestricted());
    EXPECT_TRUE(state->isContainerSystemRunning());
}

TEST_F(AppStateStartupTest, CommandNotFoundMarksTheRuntimeUnavailable) {
    setFaults(Json::array(
        {{{"argvPrefix", {"--version"}}, {"exit", 127}, {"stderr", "sh: container: command not found\n"}}}));
    // Seeded so that the empty status at the end proves the check cleared it, not that it was
    // never set.
    state->setSystemStatus(SystemStatus{"running"});
    configureFakeContainer();
    EXPECT_FALSE(state->containerVersion());
    EXPECT_FALSE(state->systemStatus());
    EXPECT_TRUE(state->containerNavigationRestricted());
}

TEST_F(AppStateStartupTest, AnotherVersionErrorStillCountsAsPresent) {
    // Exit 1 instead of 127: the version stays unknown, but the runtime counts as installed, so
    // navigation stays open and the status is still fetched.
    setFaults(Json::array({{{"argvPrefix", {"--version"}}, {"exit", 1}, {"stderr", "Error: broken\n"}}}));
    configureFakeContainer();
    EXPECT_FALSE(state->containerVersion());
    EXPECT_FALSE(state->containerNavigationRestricted());
    EXPECT_TRUE(state->systemStatus().has_value());
}

TEST_F(AppStateStartupTest, AStatusThatCannotBeReadIsLoggedAndCleared) {
    // The command succeeds with exit 0, so it is the parsing of its output that fails here.
    setFaults(Json::array({{{"argvPrefix", {"system", "status"}}, {"exit", 0}, {"stdout", "not json"}}}));
    configureFakeContainer();
    EXPECT_TRUE(state->containerVersion().has_value());
    EXPECT_FALSE(state->systemStatus());
    EXPECT_EQ(state->containerAPIServiceHealth().kind(), ContainerAPIServiceHealth::Kind::unknown);
}

TEST_F(AppStateStartupTest, DeletingTheStateWhileTheCheckRunsIsSafe) {
    setFaults(Json::array({{{"argvPrefix", {"--version"}}, {"delayMs", 200}, {"exit", 0}, {"stdout", "v\n"}}}));
    state->saveContainerRuntimeLocation(fakeContainerPath());
    // The delay of 200 ms keeps the version check running while the state is deleted. The counter
    // is shared and fetched beforehand, so it outlives the state and can show that the task still
    // comes to an end.
    const std::shared_ptr<BackgroundTasks::Counter> counter = state->backgroundTaskCounter();
    EXPECT_EQ(counter->running, 1);
    state.reset();
    ASSERT_TRUE(BackgroundTasks::drain(counter));
}

} // namespace
} // namespace pallinor::test
