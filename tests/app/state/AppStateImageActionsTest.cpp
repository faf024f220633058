// Image actions against the fake `container`: deletion one by one with the selection kept for failures, pull
// and tag with their preconditions, and the image selection.
#include "FakeContainerStateTest.h"

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

namespace pallinor::test {
namespace {

using ::testing::ElementsAre;

// The id is the name with "id-" in front, so tests can write it out by hand: image("web:1") gets
// "id-web:1". The name goes in unchanged, blanks included. Passing std::nullopt as creator makes a
// row that names no runtime, unlike leaving the argument out.
ImageRow image(const std::string& name, std::optional<ObjectCreatorCommand> creator = ObjectCreatorCommand::container) {
    return ImageRow{.id = "id-" + name, .name = name, .creatorCommand = creator};
}

class AppStateImageActionsTest : public FakeContainerStateTest {
protected:
    // A saved build log of the image, as a finished build leaves it.
    void saveBuildLog(const ImageRow& row, ObjectCreatorCommand runtime) const {
        writeFile(folder.path() / "Dockerfile", "FROM scratch\n");
        // The log is filed under the image's id and the runtime together, the same pair
        // hasBuildLog() asks for. The Dockerfile is rewritten on each call, so rows saved in one
        // test share that path and differ only in this pair.
        state->imageBuildLogs().saveBuildLog(row.id, runtime, (folder.path() / "Dockerfile").string(), "built\n");
    }
    bool hasBuildLog(const ImageRow& row, ObjectCreatorCommand runtime) const {
        return state->imageBuildLogs().hasSavedLogs(row.id, runtime);
    }
};

TEST_F(AppStateImageActionsTest, AFailedDeletionKeepsOnlyThatImageSelected) {
    const ImageRow nginx = image("docker.io/library/nginx:1.27");
    // The fake has no image of this name, so its deletion fails while that of nginx succeeds.
    const ImageRow missing = image("docker.io/library/missing:1");
    saveBuildLog(nginx, ObjectCreatorCommand::container);
    saveBuildLog(missing, ObjectCreatorCommand::container);
    state->setImages({nginx, missing});
    state->selectImageIDs({"id-docker.io/library/nginx:1.27", "id-docker.io/library/missing:1"});
    state->setShowImageRunPanel(true);
    QCoro::waitFor(state->deleteSelectedImages(true));
    // Two calls for two selected images: one command each, so that one failure doesn't take the
    // other image with it. The true passed above becomes --force.
    EXPECT_EQ(callsOf("image").size(), 2u);
    EXPECT_THAT(callsOf("image").front(), ElementsAre("image", "delete", "--force", "docker.io/library/nginx:1.27"));
    EXPECT_EQ(state->selectedImageIDs(), IdentifierSet{"id-docker.io/library/missing:1"});
    // The panel stays open since an image is still selected. With nothing left in the selection it
    // closes, as the next test shows.
    EXPECT_TRUE(state->showImageRunPanel());
    // Exit status 1 (the fake's "not found") alerts here like any other failure.
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Image Deletion Failed");
    // Name, colon, then the command's own error text; the name tells which image of the batch
    // failed.
    EXPECT_EQ(state->activeError()->message,
              "docker.io/library/missing:1: Error: image 'docker.io/library/missing:1' not found");
    // The refresh also follows a batch that failed in part, as nginx is gone from the runtime.
    EXPECT_TRUE(state->lastRefreshDate());
    EXPECT_FALSE(state->isBatchActionRunning());
    // Only the deleted image's saved build log goes.
    EXPECT_FALSE(hasBuildLog(nginx, ObjectCreatorCommand::container));
    EXPECT_TRUE(hasBuildLog(missing, ObjectCreatorCommand::container));
}

TEST_F(AppStateImageActionsTest, DeletingTheOnlySelectedImageClosesTheRunPanel) {
    // A row without a creator belongs to the container runtime, and keeps its saved build log.
    const ImageRow alpine = image("docker.io/library/alpine:3.20", std::nullopt);
    saveBuildLog(alpine, ObjectCreatorCommand::container);
    state->setImages({alpine});
    state->selectImageIDs({"id-docker.io/library/alpine:3.20"});
    state->setShowImageRunPanel(true);
    QCoro::waitFor(state->deleteSelectedImages(false));
    // The outer matcher allows exactly one call. The false above leaves out --force.
    EXPECT_THAT(callsOf("image"), ElementsAre(ElementsAre("image", "delete", "docker.io/library/alpine:3.20")));
    EXPECT_FALSE(state->activeError());
    EXPECT_TRUE(state->selectedImageIDs().empty());
    EXPECT_FALSE(state->showImageRunPanel());
    EXPECT_TRUE(hasBuildLog(alpine, ObjectCreatorCommand::container));
}

TEST_F(AppStateImageActionsTest, ADockerImageIsRefusedWhileDockerIsRestricted) {
    ASSERT_TRUE(state->dockerNavigationRestricted());
    // Docker rows live in a list of their own, yet are selected through the same set of ids.
    state->setDockerImages({image("web:1", ObjectCreatorCommand::docker)});
    state->selectImageIDs({"id-web:1"});
    QCoro::waitFor(state->deleteSelectedImages(false));
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Image Deletion Failed");
    EXPECT_EQ(state->activeError()->message,
              "web:1: Docker is currently unavailable. Open Docker System after restoring the socket connection.");
    EXPECT_EQ(state->selectedImageIDs(), IdentifierSet{"id-web:1"});
    // Nothing deleted: the one call is the refresh's listing.
    EXPECT_THAT(recordedCalls(), ::testing::ElementsAre(::testing::ElementsAre("ls", "--all", "--format", "json")));
}

TEST_F(AppStateImageActionsTest, NothingSelectedDeletesNothing) {
    QCoro::waitFor(state->deleteSelectedImages(false));
    // Zero changes is stricter than a flag that ends false: the batch was never begun, so nothing
    // was raised and lowered again.
    EXPECT_EQ(changes[AppStateField::isBatchActionRunning], 0);
    EXPECT_FALSE(state->lastRefreshDate());
}

TEST_F(AppStateImageActionsTest, APullTrimsItsReferenceAndAlertsItsFailure) {
    // A reference of blanks only trims to nothing and is refused before a command runs or the
    // batch flag changes.
    const bool blank = QCoro::waitFor(state->pullContainerImage(" \n\t"));
    EXPECT_FALSE(blank);
    EXPECT_EQ(changes[AppStateField::isBatchActionRunning], 0);
    EXPECT_TRUE(recordedCalls().empty());

    const bool pulled = QCoro::waitFor(state->pullContainerImage("  docker.io/library/redis:7\n"));
    EXPECT_TRUE(pulled);
    EXPECT_THAT(callsOf("image"), ElementsAre(ElementsAre("image", "pull", "docker.io/library/redis:7")));
    EXPECT_TRUE(state->lastRefreshDate());
    EXPECT_FALSE(state->isBatchActionRunning());

    const bool failed = QCoro::waitFor(state->pullContainerImage("fail/redis:7"));
    EXPECT_FALSE(failed);
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Container Pull Failed");
    // Here the alert holds the command's text alone, without the reference in front that deletion
    // puts there.
    EXPECT_EQ(state->activeError()->message, "Error: pull failed");
    EXPECT_FALSE(state->isBatchActionRunning());
}

TEST_F(AppStateImageActionsTest, ATagNeedsExactlyOneSelectedImage) {
    state->setImages({image("docker.io/library/nginx:1.27"), image("docker.io/library/alpine:3.20")});
    state->selectImageIDs({"id-docker.io/library/nginx:1.27", "id-docker.io/library/alpine:3.20"});
    const bool twoSelected = QCoro::waitFor(state->tagSelectedImage("web:2"));
    EXPECT_FALSE(twoSelected);
    EXPECT_EQ(changes[AppStateField::isBatchActionRunning], 0);

    // From here one image is selected, so only the blank target stands in the way of the next
    // call. That it runs nothing shows further down, where just one image call is recorded.
    state->selectImageIDs({"id-docker.io/library/nginx:1.27"});
    const bool blank = QCoro::waitFor(state->tagSelectedImage("  "));
    EXPECT_FALSE(blank);
    const bool tagged = QCoro::waitFor(state->tagSelectedImage(" web:2 "));
    EXPECT_TRUE(tagged);
    EXPECT_THAT(callsOf("image"), ElementsAre(ElementsAre("image", "tag", "docker.io/library/nginx:1.27", "web:2")));
    EXPECT_TRUE(state->lastRefreshDate());

    // Set only after the first tag has run and been checked, as this fault makes the next `image
    // tag` exit with 3.
    setFaults(Json::array({fault({"image", "tag"}, 3, "Error: bad target")}));
    const bool refused = QCoro::waitFor(state->tagSelectedImage("web:3"));
    EXPECT_FALSE(refused);
    EXPECT_EQ(state->activeError()->title, "Image Tag Failed");
    EXPECT_EQ(state->activeError()->message, "Error: bad target");
    EXPECT_FALSE(state->isBatchActionRunning());
}

TEST_F(AppStateImageActionsTest, SelectingImagesClosesTheRunFormAndKeepsOnlyARunningBuildsHistory) {
    BuildHistoryRecord running;
    running.id = "container::web:1";
    running.isRunning = true;
    // A copy of the running record, so the two differ in id and isRunning alone.
    BuildHistoryRecord finished = running;
    finished.id = "container::web:2";
    finished.isRunning = false;
    state->setBuildHistories({{running.id, running}, {finished.id, finished}});

    state->setSelectedBuildHistoryID(running.id);
    state->setShowImageRunPanel(true);
    // Neither id belongs to a listed image, so no build history can be found through them; what
    // decides is whether the selected history still runs.
    state->selectImageIDs({"a", "b"});
    EXPECT_EQ(state->selectedImageIDs(), (IdentifierSet{"a", "b"}));
    EXPECT_FALSE(state->showImageRunPanel());
    EXPECT_EQ(state->selectedBuildHistoryID(), running.id);

    state->setSelectedBuildHistoryID(finished.id);
    state->selectImageIDs({"a"});
    EXPECT_FALSE(state->selectedBuildHistoryID());

    // One image built earlier: its history, by runtime and trimmed name.
    state->setImages({image(" web:2 ")});
    // The id keeps the blanks of the name, the history id doesn't: "container", "::" and the
    // trimmed "web:2" give "container::web:2", the finished record. So a finished build's history
    // can be selected when it belongs to the one image chosen.
    state->selectImageIDs({"id- web:2 "});
    EXPECT_EQ(state->selectedBuildHistoryID(), finished.id);
}

} // namespace
} // namespace pallinor::test
