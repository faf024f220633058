/*
 * Refreshes the state's Containers, Stats and Images pages against a real Docker engine and
 * compares the rows with what the test put there. Containers are made through the docker command
 * line, whose output gives the identifier to look for. A test selects a page, calls refresh(),
 * which waits for the reload and the background work, and then reads the state's lists. The names
 * of created containers are collected on the way, and teardown deletes the state before removing
 * them in one call.
 */
#include "AppStateTestSupport.h"

#include "app/base/UnicodeText.h"
#include "app/process/RealCLIProcessRunner.h"
#include "support/TestPeers.h"

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace pallinor::test {
namespace {

// The state on the real engine, with the container runtime switched off. Containers carry the run's prefix and
// are removed in teardown.
class AppStateRealDockerRefreshTest : public DockerPeerTest, public AppStateHarness {
protected:
    void SetUp() override {
        DockerPeerTest::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        defaults->setBool("firstRunPreviewEnabled", false);
        defaults->setBool("containerEnabled", false);
        // The same socket that docker() reaches through dockerEnvironment(), so the containers
        // made there are on the engine the state lists.
        defaults->setString("dockerSocketLocation", "unix://" + dockerSocket());
        state = makeState();
        // A refresh reloads the selected page, so tests about another page select theirs first.
        state->setSelectedMenu(SidebarItem::containers);
    }
    void TearDown() override {
        state.reset();
        // With no names `docker rm` would be a usage error. The list is also empty after a skipped
        // SetUp, so no command runs then.
        if (!created_.empty()) {
            std::vector<std::string> arguments = {"rm", "-f"};
            arguments.insert(arguments.end(), created_.begin(), created_.end());
            docker(arguments);
        }
    }

    CLICommandResult docker(const std::vector<std::string>& arguments) const {
        return RealCLIProcessRunner().run(dockerCLIPath(), arguments, dockerEnvironment(), std::nullopt, 120.0);
    }
    // A new container of busybox without a network; its identifier.
    std::string createContainer(const std::string& verb, const std::vector<std::string>& command) {
        std::vector<std::string> arguments = {verb};
        // Without -d, `docker run` would stay attached until the command ends, a full minute for
        // `sleep 60`. The create verb starts nothing and has no such flag.
        if (verb == "run") {
            arguments.push_back("-d");
        }
        // Numbered by the names collected so far: the first container ends in 0, the second in 1.
        const std::string name = prefix_ + std::to_string(created_.size());
        arguments.insert(arguments.end(), {"--network", "none", "--name", name, "busybox:local"});
        arguments.insert(arguments.end(), command.begin(), command.end());
        const CLICommandResult result = docker(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.stderr;
        // Recorded even when the command failed, because `docker run` can leave a created
        // container behind when its start fails.
        created_.push_back(name);
        return trimmingWhitespaceAndNewlines(result.stdout);
    }
    // Draining after the awaited refresh lets the background work it started finish before the
    // test reads the state.
    void refresh() {
        QCoro::waitFor(state->refreshCurrentMenu(true));
        drain(*state);
    }

    std::unique_ptr<AppState> state;

private:
    // Random per fixture, so that runs sharing one engine do not collide on container names.
    std::string prefix_ = "pallinor-st-" + randomNameSuffix() + "-";
    std::vector<std::string> created_;
};

TEST_F(AppStateRealDockerRefreshTest, TheContainersPageListsTheEnginesContainersAsDockers) {
    // Engine rows carry the short identifier.
    const std::string id = createContainer("create", {"true"}).substr(0, 12);
    // One real identifier and one that no container has: the refresh must keep the first selected
    // and drop the second.
    state->setSelectedContainerIDs({id, "gone"});
    refresh();
    const std::vector<ContainerRow>& rows = state->dockerContainers();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const ContainerRow& row) { return row.id == id; });
    ASSERT_NE(found, rows.end());
    EXPECT_EQ(found->creatorCommand, ObjectCreatorCommand::docker);
    EXPECT_TRUE(state->containers().empty()) << "the container runtime is switched off";
    EXPECT_EQ(state->selectedContainerIDs(), IdentifierSet{id});
    EXPECT_FALSE(state->dockerNavigationRestricted());
    EXPECT_TRUE(state->lastRefreshDate());
}

TEST_F(AppStateRealDockerRefreshTest, TheStatsPageSamplesARunningContainer) {
    // The full identifier is kept here, since the samples carry that one and not the 12 characters
    // of the container rows.
    const std::string id = createContainer("run", {"sleep", "60"});
    state->setSelectedMenu(SidebarItem::stats);
    // Searches the history afresh on each call, because a refresh may change the list and leave an
    // earlier iterator dangling.
    const auto sampleOf = [&] {
        const std::vector<ContainerStatsSnapshot>& history = state->statsHistory();
        return std::find_if(history.begin(), history.end(),
                            [&](const ContainerStatsSnapshot& sample) { return sample.containerID == id; });
    };
    // Other tests stop containers on the same engine, and a container that stops while it is sampled fails the
    // whole call; a later refresh then samples ours.
    for (int attempt = 0; attempt < 10 && sampleOf() == state->statsHistory().end(); ++attempt) {
        refresh();
    }
    const auto found = sampleOf();
    ASSERT_NE(found, state->statsHistory().end());
    // The sample's time comes from the test's scheduler, which nothing moves here, so exact
    // equality holds.
    EXPECT_EQ(found->timestamp, scheduler->now());
    EXPECT_GT(found->numProcesses, 0);
}

TEST_F(AppStateRealDockerRefreshTest, OnlyAListedImageKeepsItsBuildLogAndAFailedListingDeletesNone) {
    state->setSelectedMenu(SidebarItem::images);
    refresh();
    // The engine's own test image: the newest one may be another case's, removed before the second refresh.
    const auto& images = state->dockerImages();
    const auto busybox =
        std::find_if(images.begin(), images.end(), [](const ImageRow& image) { return image.name == "busybox:local"; });
    ASSERT_NE(busybox, images.end());
    // Copied, because the next refresh reloads the rows the iterator points into.
    const std::string kept = busybox->id;
    const std::filesystem::path dockerfile = folder.path() / "Dockerfile";
    writeFile(dockerfile, "FROM scratch\n");
    const ImageBuildLogs& logs = state->imageBuildLogs();
    // One log for a listed image and one for an identifier the engine does not have; the refresh
    // must delete just the second.
    for (const std::string& id : {kept, std::string("sha256:gone")}) {
        logs.saveBuildLog(id, ObjectCreatorCommand::docker, dockerfile.string(), "built");
    }
    refresh();
    EXPECT_TRUE(logs.hasSavedLogs(kept, ObjectCreatorCommand::docker));
    EXPECT_FALSE(logs.hasSavedLogs("sha256:gone", ObjectCreatorCommand::docker));

    // Saved again, since the refresh above deleted it. Nothing listens on the new socket path, so
    // the listing fails, and the empty list that results must not be read as every image being
    // gone.
    logs.saveBuildLog("sha256:gone", ObjectCreatorCommand::docker, dockerfile.string(), "built");
    state->setDockerSocketLocation((folder.path() / "nothing.sock").string());
    refresh();
    EXPECT_TRUE(state->dockerImages().empty());
    EXPECT_TRUE(logs.hasSavedLogs("sha256:gone", ObjectCreatorCommand::docker));
}

} // namespace
} // namespace pallinor::test
