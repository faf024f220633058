// The state in api mode, as the application meets it: the fake container services out of process beside the
// real engine. The health, the Containers page with both runtimes' rows, a row's action going to its own
// runtime, a followed log in the panel, the services killed, and the command line again in externalBinary.
#include "AppStateTestSupport.h"

#include "app/process/RealCLIProcessRunner.h"

#include "support/FakeContainer.h"
#include "support/OpenDescriptors.h"
#include "support/TestPeers.h"
#include "support/services/FakeContainerServicesTest.h"

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <optional>

namespace pallinor::test {
namespace {

namespace fs = std::filesystem;

using ::testing::Contains;
using ::testing::HasSubstr;

class AppStateRealDockerServicesTest : public FakeContainerServicesTest, public AppStateHarness {
protected:
    void SetUp() override {
        FakeContainerServicesTest::SetUp();
        const std::optional<std::string> socket = dockerTestSocket();
        if (!socket) {
            GTEST_SKIP() << "PALLINOR_TEST_DOCKER_SOCKET is not set: no engine beside the services";
        }
        ASSERT_TRUE(dockerAnswers(*socket)) << "the Docker Engine at " << *socket << " does not answer";
        dockerEnvironment_ = dockerPeerEnvironment(*socket);
        variables_.set("DOCKER_HOST", dockerEnvironment_.at("DOCKER_HOST"));
        variables_.set("DOCKER_CONFIG", dockerEnvironment_.at("DOCKER_CONFIG"));
        variables_.set("FAKE_CONTAINER_STATE", (folder.path() / "fake-container").string());
        defaults->setString("dockerSocketLocation", "unix://" + *socket);
        defaults->setString("dockerRuntimeLocation", dockerCLIPath());
        defaults->setString("containerRuntimeLocation", fakeContainerPath());
        defaults->setBool("firstRunPreviewEnabled", false);
        defaults->setString("containerBackendMode", "api");
        useFixture("containers");
        startDaemon();
        state = makeState();
        state->setSelectedMenu(SidebarItem::containers);
    }

    void TearDown() override {
        if (state) {
            state->stop();
            EXPECT_TRUE(BackgroundTasks::drain(state->followTaskCounter()));
            drain(*state);
            state.reset();
        }
        if (!dockerContainer_.empty()) {
            docker({"rm", "-f", dockerContainer_});
        }
        variables_.restore();
        FakeContainerServicesTest::TearDown();
    }

    CLICommandResult docker(const std::vector<std::string>& arguments) const {
        return RealCLIProcessRunner().run(dockerCLIPath(), arguments, dockerEnvironment_, std::nullopt, 120.0);
    }
    std::string startDockerContainer() {
        const std::string name = "pallinor-sv-" + randomNameSuffix();
        const CLICommandResult created = docker(
            {"run", "-d", "--network", "none", "--stop-timeout", "1", "--name", name, "busybox:local", "sleep", "300"});
        EXPECT_EQ(created.exitCode, 0) << created.stderr;
        dockerContainer_ = name;
        return created.stdout.substr(0, 12);
    }
    void refresh() {
        QCoro::waitFor(state->refreshCurrentMenu(true));
        drain(*state);
    }
    // A copy: allContainers() makes a new list on every call.
    std::optional<ContainerRow> row(const std::string& idPrefix) const {
        const std::vector<ContainerRow> rows = state->allContainers();
        const auto found = std::find_if(rows.begin(), rows.end(),
                                        [&](const ContainerRow& each) { return each.id.starts_with(idPrefix); });
        return found == rows.end() ? std::nullopt : std::optional<ContainerRow>(*found);
    }
    std::vector<std::string> sentRoutes() const {
        std::vector<std::string> routes;
        for (const Json& record : recordedRequests()) {
            routes.push_back(record["route"].get<std::string>());
        }
        return routes;
    }

    std::unique_ptr<AppState> state;

private:
    std::map<std::string, std::string> dockerEnvironment_;
    EnvironmentChanges variables_;
    std::string dockerContainer_;
};

TEST_F(AppStateRealDockerServicesTest, BothRuntimesThroughTheirOwnPeersUntilTheServicesGo) {
    QCoro::waitFor(state->refreshContainerAPIServiceHealth());
    EXPECT_EQ(state->containerAPIServiceHealth().kind(), ContainerAPIServiceHealth::Kind::ready);

    const std::string dockerID = startDockerContainer();
    refresh();
    ASSERT_TRUE(row("web")) << "the services' running container";
    ASSERT_TRUE(row("job")) << "the services' stopped container";
    EXPECT_FALSE(row("dev")) << "a machine's container is no row";
    ASSERT_TRUE(row(dockerID)) << "the engine's container";
    EXPECT_EQ(row(dockerID)->creatorCommand, ObjectCreatorCommand::docker);

    // A container-runtime row goes to the services, a Docker row to `docker`.
    QCoro::waitFor(state->performPrimaryAction(*row("job")));
    drain(*state);
    EXPECT_THAT(sentRoutes(), Contains("containerBootstrap"));
    EXPECT_THAT(sentRoutes(), Contains("containerStartProcess"));
    EXPECT_EQ(row("job")->state, "running");
    QCoro::waitFor(state->performPrimaryAction(*row(dockerID)));
    drain(*state);
    EXPECT_EQ(docker({"inspect", "-f", "{{.State.Running}}", dockerID}).stdout, "false\n");

    // The panel follows the log file the services handed over, and closing it closes that file.
    const fs::path log = stateDirectory() / "logs" / "web" / "output.log";
    state->setFollowLogs(true);
    state->showLogs("web");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(log) && descriptorsOn(log) == 1; }));
    std::ofstream(log, std::ios::binary | std::ios::app) << "appended by the test\n";
    ASSERT_TRUE(waitUntil([&] { return state->logsOutput().find("appended by the test\n") != std::string::npos; }))
        << state->logsOutput();
    state->closeLogs();
    EXPECT_TRUE(BackgroundTasks::drain(state->followTaskCounter()));
    EXPECT_TRUE(waitUntil([&] { return descriptorsOn(log) == 0; }));

    // The services killed: the next refresh marks the runtime unavailable, and the health says why.
    killDaemon();
    refresh();
    EXPECT_TRUE(state->containerNavigationRestricted());
    EXPECT_FALSE(row("web"));
    QCoro::waitFor(state->refreshContainerAPIServiceHealth());
    EXPECT_EQ(state->containerAPIServiceHealth().kind(), ContainerAPIServiceHealth::Kind::unavailable);
    EXPECT_THAT(state->containerAPIServiceHealth().reason(), HasSubstr("XPC connection error"));

    // Back on the command line, the fake `container` answers.
    state->setContainerBackendMode(ContainerBackendMode::externalBinary);
    // The switch runs its own checks, which mark the health unknown while they run: they end first.
    drain(*state);
    QCoro::waitFor(state->refreshContainerAPIServiceHealth());
    EXPECT_EQ(state->containerAPIServiceHealth().kind(), ContainerAPIServiceHealth::Kind::ready);
    state->setSelectedMenu(SidebarItem::containers);
    refresh();
    EXPECT_FALSE(state->containerNavigationRestricted());
    EXPECT_THAT(readFile(folder.path() / "fake-container" / "calls.jsonl"), HasSubstr("--version"));
    EXPECT_TRUE(row(dockerID));
}

} // namespace
} // namespace pallinor::test
