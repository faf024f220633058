/*
 * Checks which Get Started state and buttons follow from the runtimes, images and containers, and
 * then what the buttons, the flag and the refresh do to the rest of the state. The table test
 * starts from complete inputs, applies one row's change and compares the result. The later tests
 * use the fake `container` with the page opened in `SetUp`; their `press` and `refresh` helpers
 * drain the state before returning, so the checks see finished work. A test that makes the state
 * anew has to open the page again.
 */
#include "FakeContainerStateTest.h"
#include "FirstRunPreviewInputs.h"

#include "app/docker/UnixHttpServer.h"
#include "support/CaseName.h"

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

#include <fstream>

namespace pallinor::test {
namespace {

using Kind = FirstRunPreviewActionKind;
using State = FirstRunPreviewState;

// `change` is applied on top of complete inputs, so a row lists only what differs. A missing
// `state` means that Get Started is not shown, and `buttons` is then not compared.
struct PreviewCase {
    std::string name;
    std::function<void(AppStateFields&)> change;
    std::optional<State> state;
    std::vector<FirstRunPreviewActionDescriptor> buttons;
};

// Must stay above `previewCases`: that table copies it during static initialization, which follows
// the order of definition within a file.
const std::vector<FirstRunPreviewActionDescriptor> previewButtons = {
    {Kind::openImages, "Open Images", false},
    {Kind::openContainers, "Open Containers", false},
    {Kind::openPreferences, "Open Preferences", false}};

// Takes away both usable runtimes at once: a status other than running rules out `container`, and
// a socket of nothing but blanks counts as no socket for Docker.
void unusableContainerAndBlankSocket(AppStateFields& f) {
    f.setSystemStatus(SystemStatus{"stopped"});
    f.setDockerSocketLocation("  ");
}

const std::vector<PreviewCase> previewCases = {
    {"complete", [](AppStateFields&) {}, State::preview, previewButtons},
    {"another_page", [](AppStateFields& f) { f.setSelectedMenu(SidebarItem::containers); }, std::nullopt, {}},
    {"flag_off", [](AppStateFields& f) { f.setFirstRunPreviewEnabled(false); }, std::nullopt, {}},
    {"before_a_refresh", [](AppStateFields& f) { f.setLastRefreshDate(std::nullopt); }, State::preview, previewButtons},
    {"while_loading",
     [](AppStateFields& f) {
         // While loading, the preview stays even though a runtime is switched off.
         f.setIsLoading(true);
         f.setContainerEnabled(false);
     },
     State::preview, previewButtons},
    {"both_runtimes_off",
     [](AppStateFields& f) {
         // With both runtimes off the images and containers still present no longer matter; the
         // only way on is Preferences.
         f.setContainerEnabled(false);
         f.setDockerEnabled(false);
     },
     State::setUpRuntime,
     {{Kind::openPreferences, "Open Preferences", true}}},
    {"api_mode_without_images_ignores_the_status",
     [](AppStateFields& f) {
         // Docker is off, so a usable runtime can only come from the API mode, which needs neither
         // a location nor a status. That is why the result moves on to the missing image and is
         // not `finishRuntimeSetup`.
         f.setContainerBackendMode(ContainerBackendMode::api);
         f.setContainerRuntimeLocation(std::nullopt);
         f.setSystemStatus(std::nullopt);
         f.setDockerEnabled(false);
         f.setImages({});
     },
     State::addImage,
     {{Kind::openImages, "Open Images", false}, {Kind::openPreferences, "Open Preferences", false}}},
    {"unusable_runtime_and_blank_socket",
     unusableContainerAndBlankSocket,
     State::finishRuntimeSetup,
     {{Kind::openContainerSystem, "Open Container System", true},
      {Kind::detectDockerSocket, "Detect Docker Socket", false},
      {Kind::refresh, "Refresh", false}}},
    {"container_runtime_off_and_blank_socket",
     [](AppStateFields& f) {
         // Compared with the row above, switching the container runtime off drops its button, and
         // the true mark passes to Detect Docker Socket. The mark therefore depends on which
         // buttons are offered and is not fixed to a kind.
         unusableContainerAndBlankSocket(f);
         f.setContainerEnabled(false);
     },
     State::finishRuntimeSetup,
     {{Kind::detectDockerSocket, "Detect Docker Socket", true}, {Kind::refresh, "Refresh", false}}},
    {"docker_with_a_socket_rescues_an_unusable_container_runtime",
     [](AppStateFields& f) {
         // Only the container side is broken here. One usable runtime is enough to get past the
         // set-up states, so the missing image decides.
         f.setSystemStatus(SystemStatus{"stopped"});
         f.setImages({});
     },
     State::addImage,
     {{Kind::openImages, "Open Images", false}, {Kind::openPreferences, "Open Preferences", false}}},
    {"running_in_capitals_with_blanks_counts",
     [](AppStateFields& f) {
         // The status is compared without regard to case or surrounding blanks. With Docker off, a
         // stricter comparison would give `finishRuntimeSetup` here.
         f.setSystemStatus(SystemStatus{" RUNNING "});
         f.setDockerEnabled(false);
         f.setContainers({});
     },
     State::runFirstContainer,
     {{Kind::openImages, "Open Images", false}, {Kind::openContainers, "Open Containers", false}}},
    {"one_docker_image_no_container",
     [](AppStateFields& f) {
         // An image from either runtime satisfies the image step: the `container` list is empty,
         // yet the result is already the first container.
         f.setImages({});
         f.setDockerImages({ImageRow{.id = "docker-image"}});
         f.setContainers({});
     },
     State::runFirstContainer,
     {{Kind::openImages, "Open Images", false}, {Kind::openContainers, "Open Containers", false}}},
};

class FirstRunPreviewStateTest : public AppStateTest, public ::testing::WithParamInterface<PreviewCase> {};

// Uses a plain state without the fake `container`, as the result is derived from fields that the
// row and the complete inputs set.
TEST_P(FirstRunPreviewStateTest, StateAndButtons) {
    const auto state = makeState();
    setCompleteFirstRunInputs(*state);
    GetParam().change(*state);
    EXPECT_EQ(state->firstRunPreviewState(), GetParam().state);
    if (GetParam().state) {
        EXPECT_EQ(state->firstRunPreviewPrimaryActions(*GetParam().state), GetParam().buttons);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FirstRunPreviewStateTest, ::testing::ValuesIn(previewCases), CaseName());

TEST_F(AppStateTest, TheUnusableButtonsFollowTheSettingsAndKindsReadTheirRawValues) {
    const auto state = makeState();
    setCompleteFirstRunInputs(*state);
    // The state is passed in, not computed, so this asks for the set-up buttons while both
    // runtimes are usable. Neither repair button applies then, and Refresh remains, unmarked even
    // though it is alone.
    EXPECT_EQ(state->firstRunPreviewPrimaryActions(State::finishRuntimeSetup),
              (std::vector<FirstRunPreviewActionDescriptor>{{Kind::refresh, "Refresh", false}}));
    for (const Kind kind : {Kind::openImages, Kind::openContainers, Kind::openPreferences, Kind::openContainerSystem,
                            Kind::detectDockerSocket, Kind::refresh}) {
        EXPECT_EQ(firstRunPreviewActionKindFromRawValue(rawValue(kind)), kind);
    }
    // Raw values are separate from button titles, so a title does not convert back to a kind.
    EXPECT_EQ(firstRunPreviewActionKindFromRawValue("Refresh"), std::nullopt);
    const FirstRunPreviewActionDescriptor button{Kind::refresh, "Refresh", false};
    // The kind alone identifies a button, while equality also covers the title and the mark.
    EXPECT_EQ(button.id(), Kind::refresh);
    EXPECT_NE(button, (FirstRunPreviewActionDescriptor{Kind::refresh, "Refresh", true}));
}

// Get Started on the fake `container`; Docker off unless a test turns it on.
class AppStateGetStartedTest : public FakeContainerStateTest {
protected:
    void SetUp() override {
        FakeContainerStateTest::SetUp();
        openGetStarted();
    }
    // The page offered (the stored flag stays off) and selected.
    void openGetStarted() {
        // The cast reaches the setter of the fields class. Calling it on `state` directly would
        // also write the flag to the stored settings, as the flag test below shows.
        static_cast<AppStateFields&>(*state).setFirstRunPreviewEnabled(true);
        state->setSelectedMenu(SidebarItem::firstRunPreview);
    }
    void refresh() {
        // The argument asks for a forced refresh; draining afterwards waits for work that outlives
        // the task.
        QCoro::waitFor(state->refreshCurrentMenu(true));
        drain(*state);
    }
    void press(Kind kind) {
        // The title and the mark are arbitrary, because the action is chosen by kind alone.
        state->performFirstRunPreviewAction({kind, "ignored title", true});
        drain(*state);
    }
};

TEST_F(AppStateGetStartedTest, EachButtonDoesItsAction) {
    // The order matters: the last pair leaves the Container System page selected, and the Refresh
    // press below depends on that.
    for (const auto& [kind, page] :
         std::vector<std::pair<Kind, SidebarItem>>{{Kind::openImages, SidebarItem::images},
                                                   {Kind::openContainers, SidebarItem::containers},
                                                   {Kind::openPreferences, SidebarItem::preferences},
                                                   {Kind::openContainerSystem, SidebarItem::system}}) {
        press(kind);
        EXPECT_EQ(state->selectedMenu(), page) << rawValue(kind);
    }
    // Refresh: a forced refresh of the selected page, here the Container System page's status.
    const std::size_t statusCalls = callsOf("system").size();
    // The count was taken after the loop, so calls caused by opening the page are not mistaken for
    // the refresh.
    press(Kind::refresh);
    EXPECT_GT(callsOf("system").size(), statusCalls);
    EXPECT_TRUE(state->lastRefreshDate());

    const std::filesystem::path docker = tempPath() / "docker";
    std::ofstream(docker) << "#!/bin/sh\necho '[{\"Endpoints\":{\"docker\":{\"Host\":\"unix:///run/found.sock\"}}}]'\n";
    std::filesystem::permissions(docker, std::filesystem::perms::owner_all);
    state->setDockerRuntimeLocation(docker.string());
    press(Kind::detectDockerSocket);
    EXPECT_EQ(state->dockerSocketLocation(), "unix:///run/found.sock");
}

// Covers the setter that also saves, unlike the one used in `openGetStarted`.
TEST_F(AppStateGetStartedTest, TurningTheFlagOffOnGetStartedLandsOnContainersOrTheNextAllowedPage) {
    state->setFirstRunPreviewEnabled(true);
    EXPECT_EQ(state->selectedMenu(), SidebarItem::firstRunPreview) << "turning it on changes no page";
    EXPECT_EQ(defaults->getBool("firstRunPreviewEnabled"), true);
    state->setFirstRunPreviewEnabled(false);
    EXPECT_EQ(state->selectedMenu(), SidebarItem::containers);
    EXPECT_EQ(defaults->getBool("firstRunPreviewEnabled"), false);
    EXPECT_EQ(state->lastRefreshDate(), std::nullopt) << "the page is set directly, not refreshed";

    state->setSelectedMenu(SidebarItem::firstRunPreview);
    state->setContainerNavigationRestricted(true);
    // The flag is already off at this point, so the page is moved even when the value does not
    // change.
    state->setFirstRunPreviewEnabled(false);
    EXPECT_EQ(state->selectedMenu(), SidebarItem::system) << "with both runtimes hidden, Containers moves on";

    // On a page other than Get Started, switching the flag off leaves the selection alone.
    state->setSelectedMenu(SidebarItem::images);
    state->setFirstRunPreviewEnabled(false);
    EXPECT_EQ(state->selectedMenu(), SidebarItem::images);
}

TEST_F(AppStateGetStartedTest, TheRefreshLoadsBothRuntimesPrunesTheSelectionsAndStampsThePage) {
    refresh();
    ASSERT_FALSE(state->containers().empty());
    // Two images are needed because the selections below read the first two rows.
    ASSERT_GE(state->images().size(), 2u);
    EXPECT_TRUE(state->systemStatus());
    EXPECT_EQ(state->dockerSystemStatus(), std::nullopt) << "Docker is not configured";
    EXPECT_EQ(state->lastRefreshDate(), scheduler->now());
    EXPECT_FALSE(state->isLoading());

    // Two surviving selected images close the run form; exactly one leaves it open.
    state->setSelectedImageIDs({state->images()[0].id, state->images()[1].id, "gone"});
    // "gone" matches no loaded row, so the refresh drops it: three selected images become two, and
    // two containers become one.
    state->setSelectedContainerIDs({state->containers()[0].id, "gone"});
    state->setShowImageRunPanel(true);
    refresh();
    EXPECT_EQ(state->selectedImageIDs().size(), 2u);
    EXPECT_EQ(state->selectedContainerIDs(), IdentifierSet{state->containers()[0].id});
    EXPECT_FALSE(state->showImageRunPanel());
    // Two identifiers are selected, but one survives. The run form staying open shows that the
    // count is taken after pruning.
    state->setSelectedImageIDs({state->images()[0].id, "gone"});
    state->setShowImageRunPanel(true);
    refresh();
    EXPECT_TRUE(state->showImageRunPanel());

    // A failing list is logged and emptied; the images and the status still load.
    setFaults(Json::array({fault({"ls"}, 2, "not running")}));
    // The fault makes `ls` fail with code 2, and its text must appear after the prefix in what is
    // printed during the refresh.
    const std::string printed = printedDuring([&] { refresh(); });
    EXPECT_THAT(printed, ::testing::HasSubstr("[AppState] Error fetching Container containers: not running"));
    EXPECT_TRUE(state->containers().empty());
    EXPECT_GE(state->images().size(), 2u);
    // A failed list empties the rows but does not hide the container pages.
    EXPECT_FALSE(state->containerNavigationRestricted());
}

// The container runtime switched off (restricted and not configured), Docker on a stub engine.
TEST_F(AppStateGetStartedTest, WithTheContainerRuntimeRestrictedTheRefreshAsksTheFakeNothingAndLoadsDocker) {
    // The stub tells requests apart by path: a container list gets one container, and every other
    // request gets the one-image list.
    UnixHttpServer engine((tempPath() / "engine.sock").string(), [](const UnixHttpServer::Request& request) {
        if (request.target.find("/containers/json") != std::string::npos) {
            return UnixHttpServer::reply(200, R"([{"Id":"0123456789abcdef","Names":["/web"],"State":"running"}])");
        }
        return UnixHttpServer::reply(200, R"([{"Id":"sha256:abc","RepoTags":["web:1"],"Created":0,"Size":1}])");
    });
    // The settings are stored before the state is made anew, so that it starts with the container
    // runtime off and Docker on the stub's socket.
    defaults->setBool("containerEnabled", false);
    defaults->setBool("dockerEnabled", true);
    defaults->setString("dockerSocketLocation", "unix://" + engine.socketPath());
    remakeState(makeDependencies());
    // Needed again, since `SetUp` opened the page on the state just replaced.
    openGetStarted();
    // This row has to vanish: with the runtime restricted, the refresh empties its list without
    // asking for a new one.
    state->setContainers({ContainerRow{.id = "stale"}});
    state->setDockerRuntimeLocation(std::nullopt);
    ASSERT_TRUE(state->containerNavigationRestricted());
    refresh();
    EXPECT_TRUE(recordedCalls().empty());
    EXPECT_TRUE(state->containers().empty());
    EXPECT_TRUE(state->images().empty());
    EXPECT_EQ(state->dockerContainers().size(), 1u);
    EXPECT_EQ(state->dockerImages().size(), 1u);
    EXPECT_EQ(state->systemStatus(), std::nullopt);
}

} // namespace
} // namespace pallinor::test
