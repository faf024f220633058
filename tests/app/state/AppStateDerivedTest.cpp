/*
 * Checks what AppState works out from its stored fields: the merged rows of both runtimes, the
 * current selection, the batch actions on offer, the image detail view and the configured
 * runtimes. The fixture stores a socket path and a backend mode before it calls makeState, so the
 * state starts with both. Each test then drives setters and reads the derived value straight back.
 */
#include "AppStateTestSupport.h"

namespace pallinor::test {
namespace {

ImageRow imageRow(const std::string& id, std::optional<ObjectCreatorCommand> creator) {
    ImageRow row;
    row.id = id;
    row.creatorCommand = creator;
    return row;
}

class AppStateDerivedTest : public AppStateTest {
protected:
    AppStateDerivedTest() {
        defaults->setString("dockerSocketLocation", "/run/docker.sock");
        defaults->setString("containerBackendMode", "api");
        state = makeState();
    }
    std::unique_ptr<AppState> state;
};

TEST_F(AppStateDerivedTest, BothRuntimesRowsInOrderWithDuplicates) {
    state->setContainers({containerRow("same", " Exited\n")});
    state->setDockerContainers({containerRow("same", "RUNNING"), containerRow("other", " running")});
    EXPECT_EQ(state->allContainers().size(), 3u);
    // The front row comes from setContainers, so those rows precede the Docker ones, and its state
    // text is passed on untrimmed.
    EXPECT_EQ(state->allContainers().front().state, " Exited\n");

    state->setSelectedContainerIDs({"same"});
    // Both runtimes hold a row with this id, so one selected id yields two rows: one to start and
    // one to stop.
    EXPECT_EQ(state->selectedContainers().size(), 2u);
    EXPECT_TRUE(state->canBatchStart());
    EXPECT_TRUE(state->canBatchStop());
    state->setSelectedContainerIDs({"other"});
    // Case is ignored but white space is not: "RUNNING" could be stopped above, while " running"
    // does not count as running.
    EXPECT_FALSE(state->canBatchStop());
    state->setIsBatchActionRunning(true);
    state->setSelectedContainerIDs({"same"});
    // The same selection could be started above; only the running batch action now forbids it.
    EXPECT_FALSE(state->canBatchStart());
}

TEST_F(AppStateDerivedTest, SelectedImageOnlyForExactlyOne) {
    state->setImages({imageRow("a", std::nullopt)});
    state->setDockerImages({imageRow("b", ObjectCreatorCommand::docker)});
    EXPECT_FALSE(state->selectedImageID());
    state->setSelectedImageIDs({"a", "b"});
    EXPECT_FALSE(state->selectedImage());
    EXPECT_EQ(state->selectedImages().size(), 2u);
    state->setSelectedImageIDs({"b"});
    EXPECT_EQ(state->selectedImage()->id, "b");
}

TEST_F(AppStateDerivedTest, ImageDetailRouteAndDetailPanel) {
    BuildHistoryRecord history;
    state->setBuildHistories({{"docker::web", history}});
    state->setSelectedBuildHistoryID("docker::web");
    state->setShowImageRunPanel(true);
    state->setImages({imageRow("plain", std::nullopt)});
    state->setSelectedImageIDs({"plain"});
    // A selected build history wins even though an image is selected and the run panel is open.
    EXPECT_EQ(state->imageDetailRoute().kind, ImageDetailRoute::Kind::buildHistory);
    state->setSelectedBuildHistoryID(std::nullopt);
    // The image has no creator command, so there is no runtime to build a run form for.
    EXPECT_EQ(state->imageDetailRoute().kind, ImageDetailRoute::Kind::nothingSelected);
    state->setDockerImages({imageRow("web", ObjectCreatorCommand::docker)});
    state->setSelectedImageIDs({"web"});
    EXPECT_EQ(state->imageDetailRoute(),
              (ImageDetailRoute{ImageDetailRoute::Kind::runForm, ObjectCreatorCommand::docker}));

    state->setSelectedMenu(SidebarItem::env);
    EXPECT_TRUE(state->detailPanelShouldBeVisible());
    state->setSelectedMenu(SidebarItem::stats);
    state->setShowLogsPanel(true);
    EXPECT_FALSE(state->detailPanelShouldBeVisible());
    state->setSelectedMenu(std::nullopt);
    EXPECT_TRUE(state->detailPanelShouldBeVisible());
}

TEST_F(AppStateDerivedTest, ConfiguredRuntimesAndPlugins) {
    EXPECT_TRUE(state->hasConfiguredContainerRuntime());
    EXPECT_TRUE(state->isContainerRuntimeUsable());
    state->setDockerSocketLocation("  ");
    EXPECT_FALSE(state->hasConfiguredDockerSocket());
    state->setContainerEnabled(false);
    EXPECT_FALSE(state->hasConfiguredContainerRuntime());

    EXPECT_TRUE(state->dockerPluginValues(DockerPluginType::log).empty());
    state->setDockerPlugins(DockerPluginSnapshot({{"Network", {"host", "bridge"}}}));
    // The names come back sorted, not in the order the snapshot gave them.
    EXPECT_EQ(state->dockerNetworkPlugins(), (std::vector<std::string>{"bridge", "host"}));
    EXPECT_TRUE(state->dockerVolumePlugins().empty());
}

} // namespace
} // namespace pallinor::test
