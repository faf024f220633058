/*
 * Checks how AppState clears and redirects its own fields when Docker or the container runtime
 * becomes unreachable or is switched off. The tests work on one state built with a Docker socket
 * path and API mode already in the defaults. They seed lists, selections, panels or a status
 * through setters, trigger a change, and read the same object back. The last test instead asks
 * which exceptions count as the runtime being unavailable in each backend mode.
 */
#include "AppStateTestSupport.h"

#include "app/process/CommandExecutionError.h"

namespace pallinor::test {
namespace {

class AppStateAvailabilityTest : public AppStateTest {
protected:
    AppStateAvailabilityTest() {
        // Both defaults are written before makeState(), so the new state finds them in place while
        // it is being constructed.
        defaults->setString("dockerSocketLocation", "/run/docker.sock");
        defaults->setString("containerBackendMode", "api");
        state = makeState();
    }
    std::unique_ptr<AppState> state;
};

TEST_F(AppStateAvailabilityTest, DockerGoingAwayTakesItsListsSelectionsAndPanels) {
    // The id "shared" is in both lists. Losing Docker removes it from the selection although
    // setContainers also supplied it, so of the three selected ids just "mine" is left.
    state->setDockerContainers({containerRow("shared"), containerRow("docker-only")});
    state->setContainers({containerRow("shared"), containerRow("mine")});
    state->setSelectedContainerIDs({"shared", "docker-only", "mine"});
    state->setShowLogsPanel(true);
    // The two panels point at containers of different runtimes: logs at a Docker one, which
    // closes, and commands at "mine", which stays open.
    state->setLogsContainerID("docker-only");
    state->setShowCommandPanel(true);
    state->setCommandContainerID("mine");
    state->setSelectedMenu(SidebarItem::dockerNetwork);

    // A location of one space acts as no location at all.
    state->saveDockerSocketLocation(" ");
    EXPECT_TRUE(state->dockerContainers().empty());
    EXPECT_EQ(state->selectedContainerIDs(), IdentifierSet{"mine"});
    EXPECT_FALSE(state->showLogsPanel());
    EXPECT_FALSE(state->logsContainerID());
    EXPECT_TRUE(state->showCommandPanel());
    EXPECT_TRUE(state->dockerNavigationRestricted());
    // Docker alone is out of reach: its system page.
    EXPECT_EQ(state->selectedMenu(), SidebarItem::dockerSystem);
}

TEST_F(AppStateAvailabilityTest, APausedDockerRunsAgainOnceAvailable) {
    state->setDockerSystemStatus(SystemStatus{"Paused"});
    state->setDockerNavigationEnabled(true);
    // The status is read before drain(), so "Paused" has to become "running" within the setter
    // call itself.
    EXPECT_EQ(state->dockerSystemStatus()->status, "running");
    drain(*state);
}

TEST_F(AppStateAvailabilityTest, ContainerSwitchedOffEmptiesItsListsAndMovesThePage) {
    state->setNetworks({NetworkRow{}});
    state->setSelectedNetworkID("n");
    state->setCommandContainerID("c1");
    state->setShowCommandPanel(true);
    state->setCommandOutput("out");
    state->setContainers({containerRow("c1")});
    state->setSelectedMenu(SidebarItem::machine);
    state->setSystemStatus(SystemStatus{"running"});

    state->setContainerNavigationEnabled(false);
    EXPECT_TRUE(state->networks().empty());
    EXPECT_FALSE(state->selectedNetworkID());
    EXPECT_FALSE(state->showCommandPanel());
    EXPECT_TRUE(state->commandOutput().empty());
    EXPECT_FALSE(state->systemStatus());
    EXPECT_EQ(state->selectedMenu(), SidebarItem::system);

    // The system page follows the switch, not reachability.
    state->setSelectedMenu(SidebarItem::system);
    // The switch is already off here, yet the call still has an effect: with the system page
    // selected it moves on to dockerSystem, where the first call had moved machine to system.
    state->setContainerNavigationEnabled(false);
    EXPECT_EQ(state->selectedMenu(), SidebarItem::dockerSystem);
}

TEST_F(AppStateAvailabilityTest, AnUnansweringServiceMakesTheRuntimeUnavailableWithTheReason) {
    state->setSystemStatus(SystemStatus{"running"});
    BackgroundTasks tasks;
    tasks.start(state->loadSystemStatus());
    // Stops the test if the load does not finish, since the checks below would otherwise read a
    // status still in flight.
    ASSERT_TRUE(BackgroundTasks::drain(tasks.counter()));
    EXPECT_FALSE(state->systemStatus());
    EXPECT_EQ(state->containerAPIServiceHealth().kind(), ContainerAPIServiceHealth::Kind::unavailable);
    EXPECT_FALSE(state->containerAPIServiceHealth().reason().empty());
    EXPECT_TRUE(state->containerNavigationRestricted());
}

TEST_F(AppStateAvailabilityTest, OnlyExitStatusOneMarksTheCommandLineRuntimeUnavailable) {
    // In API mode a plain runtime_error is enough. In externalBinary mode it is not: there a
    // CommandExecutionError with status 1 counts, while status 124 does not.
    EXPECT_TRUE(state->shouldMarkContainerUnavailable(std::runtime_error("any")));
    state->AppStateFields::setContainerBackendMode(ContainerBackendMode::externalBinary); // the mode alone, no switch
    EXPECT_TRUE(state->shouldMarkContainerUnavailable(CommandExecutionError("container ls", 1, "")));
    EXPECT_FALSE(state->shouldMarkContainerUnavailable(CommandExecutionError("container ls", 124, "")));
    EXPECT_FALSE(state->shouldMarkContainerUnavailable(std::runtime_error("any")));
}

} // namespace
} // namespace pallinor::test
