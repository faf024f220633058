// Actions on Docker rows against the real engine and docker command line: containers made by the test (no
// network, the run's name prefix, removed in teardown), an image tag, networks and volumes. The container
// runtime's side of a mixed deletion is the fake `container`.
#include "FakeContainerStateTest.h"
#include "RealDockerStateTest.h"

#include "app/process/RealCLIProcessRunner.h"
#include "app/state/DockerSocketAccessError.h"

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace pallinor::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class AppStateRealDockerActionsTest : public RealDockerStateTest {
protected:
    // A test makes only some of these objects or none, so the exit codes are ignored. The names
    // must match those used in the tests and in the option helpers below. Without a test socket
    // there is no engine to ask.
    void TearDown() override {
        if (dockerTestSocket()) {
            docker({"network", "rm", name("net")});
            docker({"volume", "rm", "-f", name("vol")});
            docker({"rmi", name("image:1")});
        }
        RealDockerStateTest::TearDown();
    }

    // A running container of the test, as the Docker list shows it.
    ContainerRow startSleeper(const std::string& part) { return startContainer(part, {"sleep", "300"}); }

    DockerNetworkCreateOptions networkOptions() const {
        DockerNetworkCreateOptions options;
        options.name = name("net");
        return options;
    }
    DockerVolumeCreateOptions volumeOptions() const {
        DockerVolumeCreateOptions options;
        options.name = name("vol");
        return options;
    }
};

TEST_F(AppStateRealDockerActionsTest, TheRowButtonStopsAndStartsADockerContainerInApiMode) {
    // A Docker row goes through the docker command line whatever the container runtime's mode.
    defaults->setString("containerBackendMode", "api");
    const auto state = makeState();
    // The row is not const because its state chooses the action: as "running" it is stopped, and
    // once set to "exited" below it is started again.
    ContainerRow sleeper = startSleeper("sleeper");
    QCoro::waitFor(state->performPrimaryAction(sleeper));
    ASSERT_FALSE(state->activeError()) << state->activeError()->message;
    // The engine itself is asked, so the check does not depend on what the state believes.
    EXPECT_EQ(inspect(sleeper.id, "{{.State.Running}}"), "false");

    // The row is the test's own value, so the new state is entered by hand, as a reloaded list
    // would show it.
    sleeper.state = "exited";
    QCoro::waitFor(state->performPrimaryAction(sleeper));
    ASSERT_FALSE(state->activeError()) << state->activeError()->message;
    EXPECT_EQ(inspect(sleeper.id, "{{.State.Running}}"), "true");
    EXPECT_TRUE(state->busyContainerIDs().empty());
}

TEST_F(AppStateRealDockerActionsTest, AMixedDeleteDeletesEachRuntimesRowsInOneCall) {
    const auto state = makeState();
    const ContainerRow sleeper = startSleeper("sleeper");
    const ContainerRow other = startSleeper("other");
    state->setDockerContainers({sleeper, other});
    state->setContainers({ContainerRow{.id = "job", .state = "stopped"}});
    // The selection mixes ids from both lists, so the deletion has to sort them by runtime itself.
    state->setSelectedContainerIDs({"job", sleeper.id, other.id});
    QCoro::waitFor(state->deleteSelectedContainers());
    ASSERT_FALSE(state->activeError()) << state->activeError()->message;
    // `-a` includes stopped containers and `-q` prints bare ids, so empty output means that no
    // container with the run's prefix is left in any state.
    EXPECT_TRUE(docker({"ps", "-aq", "--filter", "name=" + prefix}).stdout.empty());
    const Json fake = parseJson(readFile(folder.path() / "fake-container" / "state.json"));
    for (const Json& container : fake["containers"]) {
        EXPECT_NE(container["id"], "job");
    }
}

TEST_F(AppStateRealDockerActionsTest, AFailedContainerRuntimeDeleteKeepsTheDockerRowsAndTheirCredentialServers) {
    const auto state = makeState();
    const ContainerRow sleeper = startSleeper("sleeper");
    // A credential server is started and bound to the Docker container, giving the test a record
    // that a premature clean-up would remove. The AWS command line path leads nowhere, as no
    // credentials are asked for here.
    const auto started = state->awsProxyManager().startHelper(
        "dev", "eu-west-1", AWSCLIResolver{"/nonexistent/aws", std::make_shared<RealCLIProcessRunner>()},
        AWSIdentity{"123456789012", "arn:aws:iam::123456789012:user/dev", std::nullopt});
    state->awsProxyManager().bind(started.record.id, sleeper.id);
    // The fake may not have run yet, so its folder is made here before the fault is written into
    // it.
    std::filesystem::create_directories(folder.path() / "fake-container");
    writeFile(folder.path() / "fake-container" / "faults.json",
              R"([{"argvPrefix": ["delete"], "exit": 2, "stderr": "Error: runtime busy"}])");
    state->setDockerContainers({sleeper});
    state->setContainers({ContainerRow{.id = "job", .state = "stopped"}});
    state->setSelectedContainerIDs({"job", sleeper.id});

    QCoro::waitFor(state->deleteSelectedContainers());
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Delete Failed");
    EXPECT_EQ(state->activeError()->message, "Delete failed: Error: runtime busy");
    // The failure on the container runtime's side must stop the deletion before it reaches Docker:
    // the container still runs and its server's record remains. The selection is cleared all the
    // same.
    EXPECT_EQ(inspect(sleeper.id, "{{.State.Running}}"), "true");
    EXPECT_EQ(state->awsProxyManager().records().size(), 1u);
    EXPECT_TRUE(state->selectedContainerIDs().empty());
}

TEST_F(AppStateRealDockerActionsTest, ExportWritesTheContainersFilesAsATar) {
    AppStateDependencies dependencies = makeDependencies();
    const std::string destination = (folder.path() / "sleeper.tar").string();
    // The answer comes at once with a fixed path, in place of a dialog. The path is captured by
    // value, so the callback does not depend on the test's local variable.
    dependencies.chooseSaveFile = [destination](const SaveFileRequest&, SaveFileAnswer answer) {
        answer(destination);
    };
    AppState state(dependencies);
    const ContainerRow sleeper = startSleeper("sleeper");
    state.setDockerContainers({sleeper});
    QCoro::waitFor(state.exportContainer(sleeper.id));
    // Success is reported through activeError as well, so an alert is expected here and its title
    // tells the outcome. The message is printed only when the title differs.
    ASSERT_TRUE(state.activeError());
    EXPECT_EQ(state.activeError()->title, "Export Successful") << state.activeError()->message;
    const std::string archive = readFile(destination);
    // A POSIX tar: the "ustar" magic of the first header, and busybox among the files.
    ASSERT_GT(archive.size(), 512u);
    // The size check above keeps substr from throwing on a short file. A tar header is a 512-byte
    // block with its magic at offset 257.
    EXPECT_EQ(archive.substr(257, 5), "ustar");
    // Tar stores file names as plain text, so a search of the raw bytes finds the path.
    EXPECT_NE(archive.find("bin/busybox"), std::string::npos);
}

TEST_F(AppStateRealDockerActionsTest, ImageDeletionRemovesTheRowsTagOnly) {
    // The image now has two tags under one id. The row is selected by that id, yet the deletion
    // has to go by the row's name, or busybox:local would be affected too.
    ASSERT_EQ(docker({"tag", "busybox:local", name("image:1")}).exitCode, 0);
    const auto state = makeState();
    const std::string id = inspect(name("image:1"), "{{.Id}}");
    state->setDockerImages(
        {ImageRow{.id = id, .name = name("image:1"), .creatorCommand = ObjectCreatorCommand::docker}});
    state->selectImageIDs({id});
    QCoro::waitFor(state->deleteSelectedImages(false));
    ASSERT_FALSE(state->activeError()) << state->activeError()->message;
    // A failing inspect shows that the test's tag has gone; the next one shows that the shared
    // image is still there under its first tag.
    EXPECT_NE(docker({"image", "inspect", name("image:1")}).exitCode, 0);
    EXPECT_EQ(docker({"image", "inspect", "busybox:local"}).exitCode, 0);
    EXPECT_TRUE(state->selectedImageIDs().empty());
    EXPECT_FALSE(state->isBatchActionRunning());
}

TEST_F(AppStateRealDockerActionsTest, AFailedDockerPullAlertsAndReturnsFalse) {
    const auto state = makeState();
    // Nothing listens there, so the pull fails at once and offline.
    const bool pulled = QCoro::waitFor(state->pullDockerImage(" 127.0.0.1:9/" + name("absent:1") + "\n"));
    EXPECT_FALSE(pulled);
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Docker Pull Failed");
    // The failing path must release the batch flag too, or the state would go on looking busy.
    EXPECT_FALSE(state->isBatchActionRunning());
}

// Compares whole names, so another object that merely starts with the same prefix does not count.
// The overload below does the same for volumes.
bool lists(const std::vector<NetworkRow>& rows, const std::string& name) {
    return std::any_of(rows.begin(), rows.end(), [&](const NetworkRow& row) { return row.name == name; });
}

bool lists(const std::vector<VolumeRow>& rows, const std::string& name) {
    return std::any_of(rows.begin(), rows.end(), [&](const VolumeRow& row) { return row.name == name; });
}

TEST_F(AppStateRealDockerActionsTest, NetworkAndVolumeAreMadeAndDeletedThroughTheBridge) {
    const auto state = makeState();
    // The lambda waits for both creations, so their log lines are printed while the output is
    // being captured.
    const std::string printed = printedDuring([&] {
        QCoro::waitFor(state->createDockerNetwork(networkOptions()));
        // Each action reloads only the list it changed.
        EXPECT_TRUE(lists(state->dockerNetworks(), name("net")));
        EXPECT_TRUE(state->dockerVolumes().empty());
        // With the networks emptied by hand, a reload of them during the volume's creation would
        // show up as rows. The volume list needed no such step, as nothing had loaded it before.
        state->setDockerNetworks({});
        QCoro::waitFor(state->createDockerVolume(volumeOptions()));
        EXPECT_TRUE(lists(state->dockerVolumes(), name("vol")));
        EXPECT_TRUE(state->dockerNetworks().empty());
    });
    ASSERT_FALSE(state->activeError()) << state->activeError()->message;
    EXPECT_THAT(printed, HasSubstr("[AppState] Created Docker network " + name("net") + " via socket\n"));
    EXPECT_THAT(printed, HasSubstr("[AppState] Created Docker volume " + name("vol") + " via socket\n"));
    // The docker command line serves as a second witness, independent of the lists that the state
    // loaded.
    EXPECT_EQ(docker({"network", "inspect", name("net")}).exitCode, 0);
    EXPECT_EQ(docker({"volume", "inspect", name("vol")}).exitCode, 0);
    EXPECT_FALSE(state->isLoading());

    const std::string deleted = printedDuring([&] {
        QCoro::waitFor(state->deleteDockerNetwork(name("net")));
        QCoro::waitFor(state->deleteDockerVolume(name("vol")));
    });
    ASSERT_FALSE(state->activeError()) << state->activeError()->message;
    EXPECT_THAT(deleted, HasSubstr("[AppState] Deleted Docker network " + name("net") + " via socket\n"));
    EXPECT_THAT(deleted, HasSubstr("[AppState] Deleted Docker volume " + name("vol") + " via socket\n"));
    EXPECT_NE(docker({"network", "inspect", name("net")}).exitCode, 0);
    EXPECT_NE(docker({"volume", "inspect", name("vol")}).exitCode, 0);
    EXPECT_FALSE(lists(state->dockerNetworks(), name("net")));
    EXPECT_FALSE(lists(state->dockerVolumes(), name("vol")));
}

TEST_F(AppStateRealDockerActionsTest, EngineRefusalsRaiseTheirActionsAlerts) {
    const auto state = makeState();
    // This test creates neither object, so the engine answers both deletions with 404.
    QCoro::waitFor(state->deleteDockerNetwork(name("net")));
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Network Deletion Failed");
    EXPECT_THAT(state->activeError()->message, HasSubstr("Docker API error (404)"));
    QCoro::waitFor(state->deleteDockerVolume(name("vol")));
    // The first alert is not dismissed in between, so the new title shows that the second failure
    // replaced it.
    EXPECT_EQ(state->activeError()->title, "Volume Deletion Failed");
    EXPECT_THAT(state->activeError()->message, HasSubstr("Docker API error (404)"));
    // A 404 leaves Docker available.
    EXPECT_FALSE(state->dockerNavigationRestricted());
    EXPECT_FALSE(state->isLoading());
}

TEST_F(AppStateRealDockerActionsTest, ARestrictedDockerRefusesCreationWithoutALogLine) {
    const auto state = makeState();
    // The engine is reachable and the flag is set by hand, so the refusal can come from the flag
    // alone.
    state->setDockerNavigationRestricted(true);
    // This row exists only in the state. A reload from the engine would drop it, so finding one
    // row at the end shows that the refused action left the list as it was.
    const NetworkRow kept{.id = "kept", .name = "kept"};
    state->setDockerNetworks({kept});
    const std::string printed = printedDuring([&] { QCoro::waitFor(state->createDockerNetwork(networkOptions())); });
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Network Creation Failed");
    EXPECT_EQ(state->activeError()->message, DockerSocketAccessError::unavailable().what());
    EXPECT_THAT(printed, Not(HasSubstr("[AppState] Created Docker network")));
    // Confirms with the engine that the request was refused before any network was made.
    EXPECT_NE(docker({"network", "inspect", name("net")}).exitCode, 0);
    EXPECT_EQ(state->dockerNetworks().size(), 1u);
    EXPECT_FALSE(state->isLoading());

    QCoro::waitFor(state->createDockerVolume(volumeOptions()));
    EXPECT_EQ(state->activeError()->title, "Volume Creation Failed");
}

} // namespace
} // namespace pallinor::test
