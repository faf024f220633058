// The Images page's detail column: each route's child, the same child across refreshes (a run form being filled
// survives), a fresh form when the runtime changes, and the build history's share of the combined route.
#include "app/ui/images/ImageDetailView.h"

#include "app/ui/dockerrun/DockerRunView.h"
#include "app/ui/kit/EmptyStateView.h"
#include "app/ui/runforms/ContainerRunView.h"

#include "app/state/AppStateTestSupport.h"
#include "support/ui/Screenshot.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace pallinor::test {
namespace {

// The detail pane is steered by three values in the state: the selected images, the run form flag
// and the selected build history. route() writes all three in turn, so the pane may pass through
// routes in between, and the tests look at the child left at the end. The checks follow a state
// change directly, without running events, except where a layout is measured.
class ImageDetailViewTest : public AppStateTest {
protected:
    void SetUp() override {
        // Written before makeState(), so the state starts with both runtimes switched off.
        defaults->setBool("containerEnabled", false);
        defaults->setBool("dockerEnabled", false);
        defaults->setBool("firstRunPreviewEnabled", false);
        state = makeState();
        state->selectMenu(SidebarItem::images, false);
        // Both rows in one list: the forms' own loads find Docker switched off and empty its list.
        state->setImages(
            {ImageRow{.id = "c1", .name = "alpine:3", .creatorCommand = ObjectCreatorCommand::container},
             ImageRow{.id = "d1", .name = "nginx:latest", .creatorCommand = ObjectCreatorCommand::docker}});
        // This id is written out again in route(); the two have to agree for the build history to
        // be found.
        BuildHistoryRecord build{
            .id = "docker::nginx:latest", .runtime = ObjectCreatorCommand::docker, .imageName = "nginx:latest"};
        state->setBuildHistories({{build.id, build}});
        pane = std::make_unique<ImageDetailView>(*state);
        pane->resize(520, 900);
        pane->show();
        // A failure here ends the set-up, and the test body is then not run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    }
    void TearDown() override {
        // The pane is built on the state, so it goes first; the work still pending on the state is
        // drained afterwards.
        pane.reset();
        drain(*state);
    }
    // Writes every value on each call, including the cleared ones, so nothing carries over from
    // the route before.
    void route(const IdentifierSet& selection, bool runForm, bool build) {
        state->selectImageIDs(selection);
        state->setShowImageRunPanel(runForm);
        state->setSelectedBuildHistoryID(build ? std::optional<std::string>("docker::nginx:latest") : std::nullopt);
    }

    std::unique_ptr<AppState> state;
    std::unique_ptr<ImageDetailView> pane;
};

TEST_F(ImageDetailViewTest, EachRouteShowsItsChild) {
    route({}, false, false);
    auto* empty = qobject_cast<EmptyStateView*>(pane->content());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->titleLabel()->text(), "No Image Selected");
    EXPECT_EQ(empty->messageLabel()->text(), "Select an image, then choose Run Container.");

    route({"d1"}, true, false);
    EXPECT_NE(qobject_cast<DockerRunView*>(pane->content()), nullptr);
    route({"c1"}, true, false);
    EXPECT_NE(qobject_cast<ContainerRunView*>(pane->content()), nullptr);
    // The flag is on, but a run form serves a single image, so two selected images fall back to
    // the route for nothing selected.
    route({"c1", "d1"}, true, false);
    EXPECT_EQ(pane->shownRoute().kind, ImageDetailRoute::Kind::nothingSelected);

    route({"d1"}, false, true);
    EXPECT_EQ(pane->content(), pane->buildHistoryPanel());
    EXPECT_EQ(pane->runForm(), nullptr);
}

TEST_F(ImageDetailViewTest, ARefreshKeepsTheChildAndAnotherRuntimeMakesAFreshForm) {
    route({"c1"}, true, false);
    QWidget* form = pane->content();
    ASSERT_NE(qobject_cast<ContainerRunView*>(form), nullptr);
    // A refresh republishes the same lists: the form being filled stays.
    std::vector<ImageRow> rows = state->images();
    // Only the size differs, and neither the route nor the runtime depends on it.
    rows.front().size = "5 MB";
    state->setImages(rows);
    EXPECT_EQ(pane->content(), form);

    // The id stays "c1" while its runtime changes, so comparing ids alone would wrongly keep the
    // container form.
    rows.front().creatorCommand = ObjectCreatorCommand::docker;
    state->setImages(rows);
    // The type is checked and not the address, since a new form may be allocated where the old one
    // was.
    EXPECT_NE(qobject_cast<DockerRunView*>(pane->content()), nullptr);
}

TEST_F(ImageDetailViewTest, TheCombinedRouteGivesTheBuildHistoryBetween260And380Points) {
    route({"d1"}, true, false);
    // A QPointer becomes null when its widget is destroyed, which a plain pointer could not show.
    // No events run in between, so the form must be gone by the time the setter returns.
    const QPointer<QWidget> formBefore = pane->runForm();
    state->setSelectedBuildHistoryID("docker::nginx:latest");
    ASSERT_EQ(pane->shownRoute().kind, ImageDetailRoute::Kind::buildHistoryAboveRunForm);
    EXPECT_TRUE(formBefore.isNull()) << "the form starts again below the panel";
    EXPECT_NE(qobject_cast<DockerRunView*>(pane->runForm()), nullptr);
    // From a low pane to a tall one, so the panel's share is tried against both limits.
    for (const int height : {500, 900, 1400}) {
        pane->resize(520, height);
        // The new size reaches the children through the layout, so events are processed before the
        // height is read.
        QCoreApplication::processEvents();
        const int panel = pane->buildHistoryPanel()->height();
        EXPECT_GE(panel, ImageDetailView::buildHistoryMinimumHeight) << height;
        EXPECT_LE(panel, ImageDetailView::buildHistoryMaximumHeight) << height;
    }
    saveScreenshot(*pane, "image-detail-combined");
}

} // namespace
} // namespace pallinor::test
