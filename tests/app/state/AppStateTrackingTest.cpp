/*
 * Tests how the state remembers which command, `docker` or `container`, created an object. For
 * containers, a test takes the identifiers listed before a creation, changes the fake's model, and
 * lets the state list again and pick out the new one; machines, networks and volumes are matched
 * within rows the test sets itself. The records are stamped onto rows as they are published, so
 * the checks read the creator from the rows.
 */
#include "AppStateTestSupport.h"

#include "support/FakeContainer.h"

#include <qcoro/qcorotask.h>

namespace pallinor::test {
namespace {

class AppStateTrackingTest : public FakeContainerTest, public AppStateHarness {
protected:
    void SetUp() override {
        FakeContainerTest::SetUp();
        defaults->setBool("firstRunPreviewEnabled", false);
        defaults->setString("containerRuntimeLocation", fakeContainerPath());
        state = makeState();
    }
    void TearDown() override {
        state.reset();
        FakeContainerTest::TearDown();
    }

    // Clones the model's last container and changes just the identifier, so the model must hold at
    // least one. The state does not notice until it lists again.
    void addContainer(const std::string& id) const {
        changeState([&](Json& model) {
            Json container = model["containers"].back();
            container["id"] = id;
            model["containers"].push_back(container);
        });
    }
    void removeContainer(const std::string& id) const {
        changeState([&](Json& model) {
            Json kept = Json::array();
            for (const Json& container : model["containers"]) {
                if (container["id"] != id) {
                    kept.push_back(container);
                }
            }
            model["containers"] = kept;
        });
    }
    void failListing() const {
        // Fails each `ls`, the listing command, from here on.
        setFaults(Json::array({{{"argvPrefix", {"ls"}}, {"exit", 2}, {"stderr", "Error: down\n"}}}));
    }
    std::optional<std::string> record(const IdentifierSet& previous, ObjectCreatorCommand command,
                                      std::optional<std::string> preferred) {
        return QCoro::waitFor(state->recordCreatedContainer(previous, command, std::move(preferred)));
    }
    // Nothing is returned for a container that is not listed, so a check against a given creator
    // also proves the row is there.
    std::optional<ObjectCreatorCommand> creatorOf(const std::string& id) const {
        for (const ContainerRow& row : state->containers()) {
            if (row.id == id) {
                return row.creatorCommand;
            }
        }
        return std::nullopt;
    }
    // The drain also waits for work that the refresh leaves in the background.
    void refresh() {
        QCoro::waitFor(state->refreshCurrentMenu(true));
        drain(*state);
    }

    std::unique_ptr<AppState> state;
};

TEST_F(AppStateTrackingTest, ARecordedCreatorLastsWhileTheContainerIsListed) {
    // Taken before the container is added, since the new one is found as the difference between
    // two listings.
    const IdentifierSet before = QCoro::waitFor(state->currentContainerIDsForTracking());
    EXPECT_EQ(before, (IdentifierSet{"job", "web"}));
    addContainer("new");
    EXPECT_EQ(record(before, ObjectCreatorCommand::docker, std::nullopt), "new");
    EXPECT_EQ(creatorOf("new"), ObjectCreatorCommand::docker);
    EXPECT_EQ(creatorOf("web"), ObjectCreatorCommand::container);
    refresh();
    EXPECT_EQ(creatorOf("new"), ObjectCreatorCommand::docker);

    removeContainer("new");
    // This refresh is what drops the record: it lists the containers without `new`. Added again,
    // the same identifier falls back to `container`, so a reused name does not inherit the old
    // creator.
    refresh();
    addContainer("new");
    refresh();
    EXPECT_EQ(creatorOf("new"), ObjectCreatorCommand::container);
}

TEST_F(AppStateTrackingTest, ThePreferredIdentifierWinsWhenListedEvenIfItWasThereBefore) {
    // `web` is in the previous set, so a comparison of the listings would find nothing new; the
    // preferred identifier alone decides.
    EXPECT_EQ(record({"job", "web"}, ObjectCreatorCommand::docker, "web"), "web");
    EXPECT_EQ(creatorOf("web"), ObjectCreatorCommand::docker);
    addContainer("new");
    // Not listed: the one new container is taken instead.
    EXPECT_EQ(record({"job", "web"}, ObjectCreatorCommand::docker, "missing"), "new");
}

TEST_F(AppStateTrackingTest, TwoNewContainersRecordNothingButTheListIsStillPublished) {
    addContainer("a");
    addContainer("b");
    // With `a` and `b` both new, either could be the created one, so no guess is recorded. The
    // listing is still published: the two containers from before plus these make 4.
    EXPECT_FALSE(record({"job", "web"}, ObjectCreatorCommand::docker, std::nullopt));
    EXPECT_EQ(state->containers().size(), 4u);
    EXPECT_EQ(creatorOf("a"), ObjectCreatorCommand::container);
}

TEST_F(AppStateTrackingTest, AFailedListingFallsBackQuietly) {
    state->setContainers({ContainerRow{.id = "published"}});
    failListing();
    // When the listing fails, the identifiers already published in the state are used instead.
    EXPECT_EQ(QCoro::waitFor(state->currentContainerIDsForTracking()), IdentifierSet{"published"});
    // The preferred identifier is returned although no listing confirms it, and the published rows
    // stay as they were.
    EXPECT_EQ(record({}, ObjectCreatorCommand::docker, "printed"), "printed");
    EXPECT_EQ(state->containers().size(), 1u);
    EXPECT_FALSE(state->activeError());
}

TEST_F(AppStateTrackingTest, AMachineIsFoundByItsTrimmedNameOrAsTheOneNewMachine) {
    state->setMachines({MachineRow{.id = "dev"}, MachineRow{.id = "new"}});
    state->recordCreatedMachine("nomatch", {"dev"}, ObjectCreatorCommand::docker);
    // `new` is the one machine missing from the previous set, but a name that is given and matches
    // nothing ends the search. The rows stay unstamped.
    EXPECT_EQ(state->machines()[1].creatorCommand, std::nullopt) << "no fall-back to the new machine";
    state->recordCreatedMachine(" dev\n", {}, ObjectCreatorCommand::docker);
    EXPECT_EQ(state->machines()[0].creatorCommand, ObjectCreatorCommand::docker);
    // Recording `dev` stamps the whole list, so a machine without a record becomes `container`
    // here.
    EXPECT_EQ(state->machines()[1].creatorCommand, ObjectCreatorCommand::container);
    // A blank name counts as none given, so the one machine not in the previous set, `new`, is
    // taken.
    state->recordCreatedMachine("  ", {"dev"}, ObjectCreatorCommand::docker);
    EXPECT_EQ(state->machines()[1].creatorCommand, ObjectCreatorCommand::docker);
}

TEST_F(AppStateTrackingTest, NetworksAndVolumesAreMatchedByNameAndKeyedByIdentifier) {
    state->setNetworks({NetworkRow{.id = "n-1", .name = "front"}});
    state->recordCreatedNetwork(" front ", ObjectCreatorCommand::docker);
    EXPECT_EQ(state->networks()[0].creatorCommand, ObjectCreatorCommand::docker);
    // The name has changed but the identifier has not, and the creator is still found: the name
    // serves only to find the row when recording.
    EXPECT_EQ(state->applyNetworkCreatorCommands({NetworkRow{.id = "n-1", .name = "renamed"}})[0].creatorCommand,
              ObjectCreatorCommand::docker);
    // Stamping a list without it drops the record for good.
    state->applyNetworkCreatorCommands({});
    EXPECT_EQ(state->applyNetworkCreatorCommands({NetworkRow{.id = "n-1"}})[0].creatorCommand,
              ObjectCreatorCommand::container);

    state->setVolumes({VolumeRow{.id = "v-1", .name = "data"}});
    // `front` is a network's name and no volume has it, so nothing is recorded and the volume is
    // not stamped.
    state->recordCreatedVolume("front", ObjectCreatorCommand::docker);
    EXPECT_EQ(state->volumes()[0].creatorCommand, std::nullopt);
    state->recordCreatedVolume("data", ObjectCreatorCommand::docker);
    EXPECT_EQ(state->volumes()[0].creatorCommand, ObjectCreatorCommand::docker);
}

TEST_F(AppStateTrackingTest, ImagesGetTheirRuntimesCreatorWhateverTheyCarried) {
    const ImageRow row{.id = "i", .creatorCommand = ObjectCreatorCommand::docker};
    // The row says `docker`, and the stamp replaces it: for images the function called decides,
    // not a record or the row's earlier value.
    EXPECT_EQ(state->applyImageCreatorCommands({row})[0].creatorCommand, ObjectCreatorCommand::container);
    EXPECT_EQ(state->applyDockerImageCreatorCommands({ImageRow{.id = "i"}})[0].creatorCommand,
              ObjectCreatorCommand::docker);
}

TEST_F(AppStateTrackingTest, RevealingSelectsTheContainerAloneWithoutRefreshing) {
    // An image selection and an open run panel are set up first, so that the checks show both
    // being cleared.
    state->setSelectedImageIDs({"image"});
    state->setShowImageRunPanel(true);
    state->revealLaunchedContainer("web");
    EXPECT_EQ(state->selectedMenu(), SidebarItem::containers);
    EXPECT_EQ(state->selectedContainerIDs(), IdentifierSet{"web"});
    EXPECT_TRUE(state->selectedImageIDs().empty());
    EXPECT_FALSE(state->showImageRunPanel());

    state->setSelectedMenu(SidebarItem::images);
    // A second reveal from another menu must replace `web` in the selection, not add to it.
    state->revealLaunchedContainer("job");
    drain(*state);
    EXPECT_EQ(state->selectedMenu(), SidebarItem::containers);
    EXPECT_EQ(state->selectedContainerIDs(), IdentifierSet{"job"});
    // Checked after the drain, so a refresh started in the background would have been recorded by
    // now.
    EXPECT_TRUE(recordedCalls().empty());
}

} // namespace
} // namespace pallinor::test
