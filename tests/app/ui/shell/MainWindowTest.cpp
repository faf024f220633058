// The main window: its column forms per page, the persisted column widths end to end on a settings file, the
// sidebar and its page switch, the Refresh row, the detail panel's choice, the toolbar, the error alert and the
// Browse Files sheet, and how the open windows take a change of the desktop's accessibility options.
#include "app/ui/shell/MainWindow.h"
#include "app/docker/DockerCLI.h"
#include "app/settings/JsonFileUserDefaults.h"
#include "app/ui/containers/ContainerSystemStatusDotView.h"
#include "app/ui/docker/DockerSystemStatusDotView.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/AlertDialog.h"
#include "app/ui/kit/ErrorAlertBinder.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/panels/CopyFileView.h"
#include "app/ui/panels/SharedContainerFileView.h"
#include "app/ui/settings/PreferencesView.h"
#include "app/ui/shell/CenterPanelView.h"
#include "app/ui/shell/DetailPanelView.h"
#include "app/ui/shell/HelpSearchNavigation.h"
#include "app/ui/shell/HelpWindow.h"
#include "app/ui/shell/MenuPresentationState.h"
#include "app/ui/shell/SettingsWindow.h"
#include "app/ui/shell/SidebarView.h"
#include "support/CapturedLog.h"
#include "support/CaseName.h"
#include "support/ui/FindById.h"
#include "support/ui/ScopedDisplayOptions.h"
#include "support/ui/Screenshot.h"

#include "app/state/AppStateTestSupport.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// Drives real windows over a state made by the test harness, mostly by setting a flag on the state
// and looking at the widgets that follow it. The fixture holds the state, the open windows and the
// path of one settings file; windows opened one after another share both, so a later one sees what
// an earlier one stored. Fixtures derived from it run tables over the column forms, the sidebar's
// rows and the detail panel's choice. The last table needs no window, as it calls the container
// status rule as a plain function.
class MainWindowTest : public test::AppStateTest {
protected:
    void SetUp() override {
        state = makeState();
        // The first-run page is the start page while it is offered; these tests start on Containers.
        state->setSelectedMenu(SidebarItem::containers);
        // Only a path: the file need not exist yet. Tests that store nothing first get the default
        // widths, 200 for the sidebar and 360 for the detail column.
        widthsFile = folder.path() / "standard" / "defaults.json";
    }
    // The windows were given a reference to the state, so they go first; none is left to react to
    // what still finishes while the state drains.
    void TearDown() override {
        windows.clear();
        drain(*state);
    }

    // The state is not started unless a test asks: start() would move the page and refresh it.
    MainWindow& openWindow(bool show = true, bool startsAppState = false) {
        // Each window gets a store object of its own on the shared file, so a width passes from
        // one window to the next only by way of the disk, as between two launches.
        auto standard = std::make_shared<JsonFileUserDefaults>(widthsFile);
        windows.push_back(
            std::make_unique<MainWindow>(*state, standard, startsAppState,
                                         PallinorCommands{menuState, navigation, {}, {}, {}, nullptr, log.logger()}));
        // The window lives on the heap, so this reference stays good when the vector grows;
        // windows.clear() ends it.
        MainWindow& window = *windows.back();
        // Qt lays widgets out when they are shown, so tests that measure pixel widths need a
        // visible window. Those that look only at structure, such as column counts or list items,
        // pass false.
        if (show) {
            window.show();
            // An ASSERT cannot stand here, because it returns nothing and this function returns a
            // reference. After a timeout the test goes on with the failure recorded.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        return window;
    }

    // What a second launch reads from the settings file.
    std::optional<double> storedWidth(SidebarItem page, SplitColumnWidth column) const {
        // Opens the file anew, so it shows only what has been written, not a width the window has
        // measured but still holds back.
        return JsonFileUserDefaults(widthsFile).getDouble(SplitViewWidthStore::storageKey(page, column));
    }

    // The tests call this before they open the window, so the width is already in the file when
    // the window looks for it.
    void storeWidth(SidebarItem page, SplitColumnWidth column, double width) const {
        JsonFileUserDefaults(widthsFile).setDouble(SplitViewWidthStore::storageKey(page, column), width);
    }

    // Moves the handle between the centre and the detail column: what the detail gains, the centre
    // loses, and the sidebar stays as it is. If the two share 1000, a width of 413 leaves 587 for
    // the centre. The window must be in its three-column form, since sizes[2] does not exist in
    // the other.
    static void dragDetailTo(MainWindow& window, int width) {
        QList<int> sizes = window.splitView()->sizes();
        const int total = sizes[1] + sizes[2];
        sizes[2] = width;
        sizes[1] = total - width;
        window.splitView()->setSizes(sizes);
    }

    std::unique_ptr<AppState> state;
    std::filesystem::path widthsFile;
    MenuPresentationState menuState;
    HelpSearchNavigation navigation;
    test::CapturedLog log;
    // Declared last and so destroyed first, before the state, menu state, navigation and log that
    // the windows were built with, even if TearDown has not emptied it.
    std::vector<std::unique_ptr<MainWindow>> windows;
};

TEST_F(MainWindowTest, AWindowThatStartsTheStateStartsItWhenShownAndStopsItWhenItGoes) {
    openWindow(true, true);
    // start() ends by scheduling the refresh loop's next pass.
    EXPECT_TRUE(QTest::qWaitFor([this] { return scheduler->pendingTimerCount() > 0; }, 30000));
    // Destroying the window has to stop the state. A timer left in the scheduler would mean that
    // the refresh loop runs on without a window.
    windows.clear();
    EXPECT_EQ(scheduler->pendingTimerCount(), 0u);
}

TEST_F(MainWindowTest, AWindowOfAUITestLaunchNeverStartsTheState) {
    openWindow(true, false);
    // Gives a start that was only queued on the event loop time to show itself; without the wait
    // the zero below could simply be read too early.
    QTest::qWait(50);
    EXPECT_EQ(scheduler->pendingTimerCount(), 0u);
    EXPECT_FALSE(state->lastRefreshDate());
}

// Which pages a panel turns into three columns: every page with a detail column of its own; never the
// single-column pages nor Env Manager; Images by its own panels, not by the logs panel.
struct LayoutRow {
    std::string name;
    std::optional<SidebarItem> page;
    bool logs = false;
    bool command = false;
    bool imageRun = false;
    // The expected form. It also fixes the number of widgets in the splitter, three or two.
    bool threeColumns = false;
};

class MainWindowLayoutTest : public MainWindowTest, public ::testing::WithParamInterface<LayoutRow> {};

// Puts together the special cases written out by hand and three rows for each other page: no
// panel, logs, command output. Because the loop runs over allSidebarItems, a new page gets its
// rows without a change here, and is expected to stay at two columns until it is added to
// detailPages.
std::vector<LayoutRow> layoutRows() {
    std::vector<LayoutRow> rows{
        {"no_page_without_panels", std::nullopt, false, false, false, false},
        {"no_page_with_logs", std::nullopt, true, false, false, true},
        {"images_run_panel", SidebarItem::images, false, false, true, true},
        {"images_with_logs_only", SidebarItem::images, true, false, false, false},
        {"env_with_both_panels", SidebarItem::env, true, true, false, false},
    };
    const std::vector<SidebarItem> detailPages{
        SidebarItem::containers, SidebarItem::machine,      SidebarItem::volume,      SidebarItem::dockerVolume,
        SidebarItem::system,     SidebarItem::dockerSystem, SidebarItem::awsProfiles, SidebarItem::preferences};
    for (SidebarItem page : allSidebarItems) {
        // These two have their rows above. Neither is in detailPages, and the Images row with its
        // run panel needs a flag the loop does not set.
        if (page == SidebarItem::images || page == SidebarItem::env) {
            continue;
        }
        const bool hasDetail = std::find(detailPages.begin(), detailPages.end(), page) != detailPages.end();
        const std::string raw(rawValue(page));
        rows.push_back({raw + "_without_panels", page, false, false, false, false});
        rows.push_back({raw + "_with_logs", page, true, false, false, hasDetail});
        rows.push_back({raw + "_with_command_output", page, false, true, false, hasDetail});
    }
    return rows;
}

TEST_P(MainWindowLayoutTest, ThreeColumnsOnlyWhereThePageHasADetailColumnToShow) {
    const LayoutRow& row = GetParam();
    state->setSelectedMenu(row.page);
    state->setShowLogsPanel(row.logs);
    state->setShowCommandPanel(row.command);
    state->setShowImageRunPanel(row.imageRun);
    // The flags are set before the window exists, so this covers the form a window is built in.
    // The change of form in an open window has its own test below.
    MainWindow& window = openWindow(false);
    EXPECT_EQ(window.showsDetailColumn(), row.threeColumns);
    EXPECT_EQ(window.splitView()->count(), row.threeColumns ? 3 : 2);
    // The name follows the page and not the number of columns. Without a page it is
    // splitView.containers, the same as on the Containers page.
    const std::string identity = "splitView." + std::string(rawValue(row.page.value_or(SidebarItem::containers)));
    EXPECT_EQ(window.splitView()->objectName().toStdString(), identity);
}

INSTANTIATE_TEST_SUITE_P(Pages, MainWindowLayoutTest, ::testing::ValuesIn(layoutRows()), test::CaseName());

TEST_F(MainWindowTest, OpeningAPanelRebuildsTheSplitViewInItsOtherForm) {
    MainWindow& window = openWindow();
    // A QPointer turns null when its widget is destroyed, which lets the test tell a deleted
    // splitter from one that was merely replaced.
    QPointer<QSplitter> twoColumns = window.splitView();
    EXPECT_FALSE(window.showsDetailColumn());
    state->setShowLogsPanel(true);
    EXPECT_TRUE(window.showsDetailColumn());
    EXPECT_NE(window.splitView(), twoColumns.data());
    // Carries out deletions that are still waiting in the event queue, so the next check does not
    // depend on when the event loop turns.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(twoColumns) << "the old split view is gone";
    EXPECT_EQ(window.detail()->width(), 360) << "the default detail width when none is stored";
}

TEST_F(MainWindowTest, AStoredDetailWidthReachesASecondWindowOnTheSameFile) {
    state->setShowLogsPanel(true);
    {
        MainWindow& first = openWindow();
        EXPECT_EQ(first.sidebar()->width(), 200);
        EXPECT_EQ(first.detail()->width(), 360);
        dragDetailTo(first, 413);
        EXPECT_EQ(first.detail()->width(), 413);
        // Stores the widths at once, so the test need not wait for the pause that normally ends a
        // drag.
        first.flushMeasuredWidths();
        // From here on first refers to a destroyed window; the surrounding block keeps the name
        // from being used later.
        windows.clear();
    }
    EXPECT_EQ(storedWidth(SidebarItem::containers, SplitColumnWidth::detail), 413.0);
    // The sidebar was not dragged, yet its default width is stored along with the detail's.
    EXPECT_EQ(storedWidth(SidebarItem::containers, SplitColumnWidth::sidebar), 200.0);

    MainWindow& second = openWindow();
    // This window has its own store object, so the 413 can have come only from the file.
    EXPECT_EQ(second.idealWidth(SplitColumnWidth::detail), 413.0);
    EXPECT_EQ(second.detail()->width(), 413);
    test::saveScreenshot(second, "main-window-containers-logs");
}

TEST_F(MainWindowTest, ADragWritesTheSettingsOnceItPausesAndSmallChangesNotAtAll) {
    storeWidth(SidebarItem::containers, SplitColumnWidth::detail, 300.5);
    state->setShowLogsPanel(true);
    MainWindow& window = openWindow();
    // A column is whole pixels wide, so the stored 300.5 is shown as 301. Writing the measured
    // width back would let rounding alone change the setting; the difference of 0.5 is too small
    // for that.
    EXPECT_EQ(window.detail()->width(), 301);
    window.flushMeasuredWidths();
    const std::string key = SplitViewWidthStore::storageKey(SidebarItem::containers, SplitColumnWidth::detail);
    // The cache has no entry for a width that was only read from the file, so a count of zero
    // means that the flush wrote nothing for this column.
    EXPECT_EQ(window.widthStore().widths().count(key), 0u) << "301 is within 1 point of the stored 300.5";
    EXPECT_EQ(storedWidth(SidebarItem::containers, SplitColumnWidth::detail), 300.5);

    // Every write of the window's store is a change of its cache.
    int writes = 0;
    [[maybe_unused]] const auto counting = window.widthStore().observers().add([&] { ++writes; });
    // Four quick steps stand for one drag. Each is 20 points from the last, far above the 1 point
    // that is ignored, so any of them would be worth a write if the window did not wait for a
    // pause.
    for (int width : {320, 340, 360, 380}) {
        dragDetailTo(window, width);
    }
    EXPECT_EQ(storedWidth(SidebarItem::containers, SplitColumnWidth::detail), 300.5) << "nothing while dragging";
    // Waits twice the settling time, so a timer that fires a little late is still caught.
    QTest::qWait(MainWindow::widthSettleMilliseconds * 2);
    // The four steps end in one write, with the last width. The sidebar adds none, as its width
    // has not changed since the flush.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(storedWidth(SidebarItem::containers, SplitColumnWidth::detail), 380.0);
}

TEST_F(MainWindowTest, EachPageKeepsItsOwnWidthsAcrossPageSwitches) {
    // Each page has one stored width and one default: Containers shows 420 with a sidebar of 200,
    // Images a sidebar of 250 with a detail of 360. A width that strayed from one page to the
    // other would show at once.
    storeWidth(SidebarItem::containers, SplitColumnWidth::detail, 420);
    storeWidth(SidebarItem::images, SplitColumnWidth::sidebar, 250);
    // Both flags stay on, because Containers takes its third column from the logs panel and Images
    // from its run panel; without either one, that page would have no detail column to measure.
    state->setShowLogsPanel(true);
    state->setShowImageRunPanel(true);
    MainWindow& window = openWindow();
    EXPECT_EQ(window.detail()->width(), 420);
    EXPECT_EQ(window.sidebar()->width(), 200);
    state->setSelectedMenu(SidebarItem::images);
    EXPECT_EQ(window.sidebar()->width(), 250);
    EXPECT_EQ(window.detail()->width(), 360);
    // Going back shows that neither leaving the page nor laying out Images has replaced the widths
    // of Containers.
    state->setSelectedMenu(SidebarItem::containers);
    EXPECT_EQ(window.sidebar()->width(), 200);
    EXPECT_EQ(window.detail()->width(), 420);
}

TEST_F(MainWindowTest, AStoredWidthBeyondItsBoundIsTheIdealButTheColumnStopsAtTheBound) {
    storeWidth(SidebarItem::containers, SplitColumnWidth::detail, 1200);
    storeWidth(SidebarItem::containers, SplitColumnWidth::sidebar, 90);
    state->setShowLogsPanel(true);
    // Opened hidden so that the size is set before the first layout. At 1800 the two bounds, 160
    // and 1000, leave 640 for the centre and the handles; at the minimum window width of 1280 they
    // would leave only 120.
    MainWindow& window = openWindow(false);
    window.resize(1800, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The bound applies to the column and not to the setting: the ideal stays at 1200 while the
    // detail stops at 1000. At the other end a sidebar stored as 90 is raised to 160.
    EXPECT_EQ(window.idealWidth(SplitColumnWidth::detail), 1200.0);
    EXPECT_EQ(window.detail()->width(), 1000);
    EXPECT_EQ(window.sidebar()->width(), 160);
    const QList<int> sizes = window.splitView()->sizes();
    // Three columns and the two handles between them fill the splitter exactly, so what the detail
    // may not take has gone to the centre.
    EXPECT_EQ(sizes[0] + sizes[1] + sizes[2] + 2 * window.splitView()->handleWidth(), window.splitView()->width());
}

// The sidebar's rows for each combination of restrictions and switches.
struct SidebarRow {
    std::string name;
    // Six flags filled by position, in the order in which the test applies them. Two of them
    // swapped in a row would still compile.
    bool containerRestricted, dockerRestricted, firstRun, containerEnabled, dockerEnabled, aws;
    // Raw page values without the "sidebar." prefix, in the order the list must show them.
    std::vector<std::string> pages;
};

class SidebarListTest : public MainWindowTest, public ::testing::WithParamInterface<SidebarRow> {};

TEST_P(SidebarListTest, ListsThePagesTheRuntimesAllow) {
    const SidebarRow& row = GetParam();
    state->setContainerNavigationRestricted(row.containerRestricted);
    state->setDockerNavigationRestricted(row.dockerRestricted);
    static_cast<AppStateFields&>(*state).setFirstRunPreviewEnabled(row.firstRun);
    state->setContainerEnabled(row.containerEnabled);
    state->setDockerEnabled(row.dockerEnabled);
    state->setAWSCredentialProxyEnabled(row.aws);
    MainWindow& window = openWindow(false);
    QListWidget* list = window.sidebar()->list();
    std::vector<std::string> shown;
    for (int index = 0; index < list->count(); ++index) {
        shown.push_back(list->item(index)->data(accessibilityIdentifierRole).toString().toStdString());
        // Cuts the prefix off the identifier to get back to the page: "sidebar.images" gives
        // "images". The ASSERT after it ends the test before an identifier that names no page is
        // dereferenced.
        const auto page = sidebarItemFromRawValue(shown.back().substr(std::string("sidebar.").size()));
        ASSERT_TRUE(page);
        EXPECT_EQ(list->item(index)->text().toStdString(), title(*page));
        EXPECT_EQ(list->item(index)->data(symbolNameRole).toString().toStdString(), systemImage(*page));
    }
    std::vector<std::string> expected;
    for (const std::string& page : row.pages) {
        expected.push_back("sidebar." + page);
    }
    // Comparing the whole vectors checks the order as well as the pages.
    EXPECT_EQ(shown, expected);
}

// Containers, stats, images and registry stay while at least one runtime is unrestricted. Machine,
// volume and network go with the container restriction, dockerVolume and dockerNetwork with the
// Docker one. The two system pages follow the enabled switches instead, so both_restricted still
// lists them. Env and preferences stand in every row.
INSTANTIATE_TEST_SUITE_P(
    Restrictions, SidebarListTest,
    ::testing::Values(
        SidebarRow{"nothing_restricted_all_switches_on",
                   false,
                   false,
                   true,
                   true,
                   true,
                   true,
                   {"firstRunPreview", "containers", "stats", "images", "registry", "machine", "volume", "dockerVolume",
                    "network", "dockerNetwork", "system", "dockerSystem", "env", "awsProfiles", "preferences"}},
        SidebarRow{"both_restricted",
                   true,
                   true,
                   true,
                   true,
                   true,
                   true,
                   {"firstRunPreview", "system", "dockerSystem", "env", "awsProfiles", "preferences"}},
        SidebarRow{"both_restricted_switches_off", true, true, false, false, false, false, {"env", "preferences"}},
        SidebarRow{"only_docker_restricted",
                   false,
                   true,
                   false,
                   true,
                   false,
                   false,
                   {"containers", "stats", "images", "registry", "machine", "volume", "network", "system", "env",
                    "preferences"}},
        SidebarRow{"only_container_restricted",
                   true,
                   false,
                   false,
                   false,
                   true,
                   false,
                   {"containers", "stats", "images", "registry", "dockerVolume", "dockerNetwork", "dockerSystem", "env",
                    "preferences"}}),
    test::CaseName());

TEST_F(MainWindowTest, AClickSelectsThePageOnceAndAPageChosenElsewhereIsHighlightedWithoutACall) {
    // With both runtimes restricted, the Images and Stats rows used below would not be in the
    // list.
    state->setContainerNavigationRestricted(false);
    state->setDockerNavigationRestricted(false);
    MainWindow& window = openWindow();
    QSignalSpy changes(state.get(), &AppState::changed);
    auto pageChanges = [&] {
        // The signal carries the field that changed, and choosing a page may change others too, so
        // only selectedMenu is counted.
        return std::count_if(changes.begin(), changes.end(), [](const QList<QVariant>& arguments) {
            return arguments.at(0).value<AppStateField>() == AppStateField::selectedMenu;
        });
    };
    // Looks the row up anew for each click instead of keeping it between page changes. The click
    // goes to the viewport, since that is where an item view takes its mouse events and what
    // visualRect measures from. A failed ASSERT leaves only the lambda, so the test itself would
    // go on.
    auto clickRow = [&](const char* identifier) {
        const test::FoundById row = test::findById(identifier, &window);
        ASSERT_TRUE(row.item) << identifier;
        QAbstractItemView* view = row.item->view;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row.item->index).center());
    };

    clickRow("sidebar.images");
    EXPECT_EQ(state->selectedMenu(), SidebarItem::images);
    EXPECT_EQ(pageChanges(), 1);
    // Finishes the deletions left over from the page change, so the next lookup cannot land on a
    // widget that is about to go.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clickRow("sidebar.images");
    EXPECT_EQ(pageChanges(), 1) << "the page already shown is not selected again";

    state->setSelectedMenu(SidebarItem::stats);
    // One more change and not two: the sidebar moves its highlight without selecting the page a
    // second time.
    EXPECT_EQ(pageChanges(), 2);
    QListWidget* list = window.sidebar()->list();
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().first()->data(accessibilityIdentifierRole).toString(), "sidebar.stats");

    state->setSelectedMenu(std::nullopt);
    EXPECT_TRUE(window.sidebar()->list()->selectedItems().isEmpty()) << "no row highlighted without a page";
    // Without a page the window falls back to Containers, although no row is highlighted.
    EXPECT_EQ(window.currentPage(), SidebarItem::containers);
}

TEST_F(MainWindowTest, TheRefreshRowIsMissingOnRegistriesAndEnvManagerAndWaitsForLoadsAndBatches) {
    for (SidebarItem page : allSidebarItems) {
        state->setSelectedMenu(page);
        // A new window for each page, freed before the next, so the result belongs to a centre
        // panel built on that page and not to one that was switched.
        MainWindow& window = openWindow(false);
        const bool expected = page != SidebarItem::registry && page != SidebarItem::env;
        EXPECT_EQ(window.center()->refreshButton() != nullptr, expected) << rawValue(page);
        windows.clear();
    }
    // No page means Containers for the window, so the Refresh row is there.
    state->setSelectedMenu(std::nullopt);
    MainWindow& window = openWindow();
    QPushButton* refresh = test::findWidgetById<QPushButton>("refresh", &window);
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->text(), "Refresh");
    EXPECT_EQ(symbolName(refresh), "arrow.clockwise");
    EXPECT_TRUE(refresh->isEnabled());
    // Either flag is enough to disable the button. The first is cleared before the second is set,
    // so each is tested alone.
    state->setIsLoading(true);
    EXPECT_FALSE(refresh->isEnabled());
    state->setIsLoading(false);
    state->setIsBatchActionRunning(true);
    EXPECT_FALSE(refresh->isEnabled());
    state->setIsBatchActionRunning(false);
    EXPECT_TRUE(refresh->isEnabled());
}

// What the detail panel hosts, first rule first.
struct DetailRow {
    std::string name;
    std::optional<SidebarItem> page;
    bool logs, command;
    DetailPanelContent expected;
};

class DetailPanelTest : public MainWindowTest, public ::testing::WithParamInterface<DetailRow> {};

TEST_P(DetailPanelTest, ShowsThePanelOfTheFirstRuleThatHolds) {
    const DetailRow& row = GetParam();
    state->setSelectedMenu(row.page);
    state->setShowLogsPanel(row.logs);
    state->setShowCommandPanel(row.command);
    // The panel is built straight on the state, without a window, so it has to answer even for a
    // page such as Stats, where the window would show no third column.
    DetailPanelView panel(*state);
    EXPECT_EQ(panel.shownContent(), row.expected);
    // "Nothing" must also mean that there is no widget, not an empty one.
    EXPECT_EQ(panel.panel() != nullptr, row.expected != DetailPanelContent::nothing);
}

// Images comes first and shows its details even with both flags set; after it, logs win over
// command output. Stats gets nothing although its logs flag is set, and no page at all is treated
// like Containers.
INSTANTIATE_TEST_SUITE_P(
    Precedence, DetailPanelTest,
    ::testing::Values(DetailRow{"no_page_logs", std::nullopt, true, false, DetailPanelContent::logs},
                      DetailRow{"images_both_flags", SidebarItem::images, true, true, DetailPanelContent::imageDetails},
                      DetailRow{"containers_both_flags", SidebarItem::containers, true, true, DetailPanelContent::logs},
                      DetailRow{"containers_command_only", SidebarItem::containers, false, true,
                                DetailPanelContent::commandOutput},
                      DetailRow{"stats_logs", SidebarItem::stats, true, false, DetailPanelContent::nothing},
                      DetailRow{"env_neither", SidebarItem::env, false, false, DetailPanelContent::nothing}),
    test::CaseName());

TEST_F(MainWindowTest, TheDetailPanelFollowsItsFlags) {
    state->setShowLogsPanel(true);
    state->setShowCommandPanel(true);
    DetailPanelView panel(*state);
    EXPECT_EQ(panel.shownContent(), DetailPanelContent::logs);
    // The command flag has been on all along, so clearing the logs flag uncovers the panel that
    // ranked below it.
    state->setShowLogsPanel(false);
    EXPECT_EQ(panel.shownContent(), DetailPanelContent::commandOutput);
    state->setShowCommandPanel(false);
    EXPECT_EQ(panel.panel(), nullptr);
}

TEST_F(MainWindowTest, APanelsCloseRemovesThePanelOnlyAfterItsClickHasReturned) {
    state->setShowLogsPanel(true);
    DetailPanelView detail(*state);
    detail.show();
    // Watches the widget itself, since detail.panel() stops returning it as soon as the flag is
    // cleared, while the widget lives on a little longer.
    const QPointer<QWidget> panel = detail.panel();
    ASSERT_NE(panel, nullptr);
    auto* close = test::findWidgetById<QPushButton>("logs.close", panel);
    ASSERT_NE(close, nullptr);
    // Whether the panel, and the button with it, still stood when the button's own handlers ran.
    bool panelStoodThroughTheClick = false;
    // Qt calls the slots of a signal in the order they were connected, so this one runs after the
    // panel's own handler has cleared the flag. Had that handler's work deleted the panel on the
    // spot, the result would stay false.
    QObject::connect(close, &QPushButton::clicked, &detail, [&] { panelStoodThroughTheClick = panel != nullptr; });

    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(state->showLogsPanel());
    EXPECT_EQ(detail.panel(), nullptr);
    EXPECT_TRUE(panelStoodThroughTheClick);
    // Between the click and the deferred deletion the panel still exists but is hidden, so the
    // user does not see it linger.
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel, nullptr);
}

// The Browse Files flag opens the copy sheet of the chosen row, on the row's runtime; Close clears the flag.
TEST_F(MainWindowTest, TheFileBrowserFlagOpensTheCopySheetOfTheChosenRow) {
    // The sheet lists at once; a docker that always fails keeps the listing on this machine.
    DockerCLI::setDockerRuntimePath("/bin/false");
    state->setDockerContainers({ContainerRow{.id = "d1", .creatorCommand = ObjectCreatorCommand::docker}});
    MainWindow& window = openWindow();
    // The row is chosen before the flag is raised, because the flag opens the sheet at once and
    // the sheet needs its container by then.
    state->setFileBrowserContainerID("d1");
    state->setShowFileBrowser(true);
    auto* sheet = test::findWidgetById<CopyFileView>("copyFiles", &window);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->isDockerContainer());
    EXPECT_EQ(test::findWidgetById<QLabel>("copyFiles.title", sheet)->text(), "Browse Files — d1");
    // The listing runs as a background task, so its error can be read only once the counter has
    // drained.
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    const std::optional<std::string>& listingError = sheet->containerFiles()->errorMessage();
    ASSERT_TRUE(listingError);
    // /bin/false ignores its arguments and exits with 1, so the message reveals the command that
    // was built: the Docker path, exec and the row's id. Only its two ends are compared, which
    // leaves the script in between free to change.
    EXPECT_TRUE(listingError->starts_with("/bin/false exec d1 sh -c ")) << *listingError;
    EXPECT_TRUE(listingError->ends_with(" failed with exit code 1.")) << *listingError;
    test::findWidgetById<QPushButton>("copyFiles.close", sheet)->click();
    EXPECT_FALSE(state->showFileBrowser());
}

TEST_F(MainWindowTest, TwoErrorsInARowShowOneAlertWithTheSecondText) {
    MainWindow& window = openWindow();
    state->setActiveError(ErrorPresentation("Delete Failed", "first"));
    state->setActiveError(ErrorPresentation("Prune Stopped Containers Failed", "second"));
    std::vector<AlertDialog*> shown;
    // The search may also find an alert that is already hidden, so only the visible ones are
    // counted.
    for (AlertDialog* alert : window.findChildren<AlertDialog*>()) {
        if (alert->isVisible()) {
            shown.push_back(alert);
        }
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front()->titleLabel()->text(), "Prune Stopped Containers Failed");
    EXPECT_EQ(shown.front()->messageLabel()->text(), "second");
    // A window-modal alert blocks its own window and leaves other windows, such as settings or
    // help, usable.
    EXPECT_EQ(shown.front()->windowModality(), Qt::WindowModal);
    QTest::mouseClick(shown.front()->okButton(), Qt::LeftButton);
    // OK has to clear the error in the state and not merely hide the dialog.
    EXPECT_FALSE(state->activeError());
}

TEST_F(MainWindowTest, TheToolbarShowsBothRuntimesAndTheWindowItsMinimumSize) {
    MainWindow& window = openWindow();
    EXPECT_EQ(window.minimumSize(), QSize(1280, 760));
    auto* container = test::findWidgetById<ContainerSystemStatusDotView>("toolbar.containerStatus", &window);
    auto* docker = test::findWidgetById<DockerSystemStatusDotView>("toolbar.dockerStatus", &window);
    ASSERT_NE(container, nullptr);
    ASSERT_NE(docker, nullptr);
    QStringList labels;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        labels << label->text();
    }
    EXPECT_TRUE(labels.contains("Container:"));
    EXPECT_TRUE(labels.contains("Docker:"));
    EXPECT_EQ(container->accessibleName(), "Container runtime status");
    EXPECT_EQ(docker->accessibleName(), "Docker runtime status");

    // The version matters as much as the status: without one, the rule for the command line
    // answers "Not found" even when the status is "running".
    state->setContainerVersion("container CLI version 0.5.0");
    state->setSystemStatus(SystemStatus{"running"});
    EXPECT_EQ(container->shownStatus().text, "Running");
    EXPECT_EQ(container->accessibleDescription(), "Running");
    EXPECT_EQ(docker->accessibleDescription(), "Unavailable") << "no socket is configured";
    state->setDockerNavigationRestricted(false);
    state->setDockerVersion("Docker version 28.0.4");
    state->setDockerSystemStatus(SystemStatus{"running"});
    EXPECT_EQ(docker->accessibleDescription(), "Running");
    // Only the restriction changes here. Version and status still say that Docker runs, yet the
    // dot goes back to "Unavailable", so the restriction ranks above both.
    state->setDockerNavigationRestricted(true);
    EXPECT_EQ(docker->accessibleDescription(), "Unavailable");
}

TEST_F(MainWindowTest, AChangeOfTheDesktopsOptionsBuildsTheOpenWindowsAgainInTheNewColours) {
    MainWindow& window = openWindow();
    SettingsWindow settings(*state);
    settings.show();
    // The destructive buttons keep one red in every option; the status colours are what increase contrast changes.
    const auto unavailableRed = [&window] {
        // Asks the window for its centre on each call, because the change of options replaces that
        // page and a captured pointer would be left dangling.
        return statusColor(window.center(), AccessibleStatus::unavailable).name();
    };
    // A plain pointer is enough: the toolbar's dot stays the same widget through the change, while
    // the page and the preferences view are replaced.
    auto* dot = test::findWidgetById<ContainerSystemStatusDotView>("toolbar.containerStatus", &window);
    ASSERT_NE(dot, nullptr);
    // Taken from a default theme and not from a widget, so the comparison has a side that the
    // window cannot influence.
    const QString standardRed = toQColor(AccessibleTheme{}.statusColor(AccessibleStatus::unavailable)).name();
    EXPECT_EQ(unavailableRed(), standardRed);
    EXPECT_FALSE(dot->showsAccessibleForm());
    // These two watch the old views without keeping them alive, to see them replaced first and
    // destroyed later.
    const QPointer<QWidget> page = window.center();
    const QPointer<PreferencesView> preferences = settings.preferences();
    // The help window follows in place: a text in it that takes a status colour shows the new one.
    HelpWindow help(navigation);
    help.show();
    auto* helpText = new QLabel("Unavailable", &help);
    followTextColor(helpText, [](const QWidget* text) { return statusColor(text, AccessibleStatus::unavailable); });
    const auto helpRed = [helpText] {
        return helpText->palette().color(QPalette::WindowText).name();
    };
    EXPECT_EQ(helpRed(), standardRed);
    {
        // The option holds until the end of this block, so the checks after it see the desktop's
        // standard colours again.
        const test::ScopedDisplayOptions contrast({.increaseContrast = true});
        EXPECT_NE(unavailableRed(), standardRed);
        EXPECT_EQ(helpRed(), unavailableRed());
        EXPECT_TRUE(dot->symbolLabel()->isVisible()) << "the toolbar's dot shows its symbol and word";
        // At this point the old view may still exist and is merely no longer the current one; its
        // end is checked after the event loop has run.
        EXPECT_NE(settings.preferences(), preferences.data());
        // Even a wait of zero lets Qt handle its pending events, deferred deletions among them.
        QTest::qWait(0);
        EXPECT_FALSE(page) << "the old page went once the change had been told";
        EXPECT_FALSE(preferences);
        EXPECT_TRUE(settings.preferences()->isVisible());
    }
    // The way back has to work as well: page, help text and dot return to the standard form
    // without a new window.
    EXPECT_EQ(unavailableRed(), standardRed);
    EXPECT_EQ(helpRed(), standardRed);
    EXPECT_FALSE(dot->symbolLabel()->isVisible());
}

// The status rules of the container runtime's toolbar item.
struct StatusRow {
    std::string name;
    ContainerBackendMode mode;
    ContainerAPIServiceHealth health;
    std::optional<std::string> version;
    // No value means that no status is known, which the rules treat differently from a status they
    // do not recognise: the first shows "Unknown", the second its own words.
    std::optional<std::string> status;
    AccessibleStatus expectedKind;
    std::string expectedText;
};

class ContainerStatusTest : public ::testing::TestWithParam<StatusRow> {};

TEST_P(ContainerStatusTest, FirstMatchingRuleGivesKindAndWord) {
    const StatusRow& row = GetParam();
    // Wraps the text in a SystemStatus but keeps a missing one missing, so the rule for an absent
    // status can be reached.
    const std::optional<SystemStatus> status = row.status ? std::optional(SystemStatus{*row.status}) : std::nullopt;
    const RuntimeStatus shown = containerRuntimeStatus(row.mode, row.health, row.version, status);
    EXPECT_EQ(shown.status, row.expectedKind);
    EXPECT_EQ(shown.text, row.expectedText);
}

const auto cli = ContainerBackendMode::externalBinary;
const auto api = ContainerBackendMode::api;
const std::optional<std::string> version = "container CLI version 0.5.0";

// In API mode health alone decides: ready needs no version, and a status of "running" does not
// help when health is unknown or unavailable. In command-line mode a missing version comes first,
// then a missing status. The kind depends on the exact text while the word is only capitalised, so
// "RUNNING" shows "Running" with the unknown kind and "not running" becomes "Not Running".
INSTANTIATE_TEST_SUITE_P(
    Rules, ContainerStatusTest,
    ::testing::Values(
        StatusRow{"api_ready_without_version", api, ContainerAPIServiceHealth::ready(), std::nullopt, std::nullopt,
                  AccessibleStatus::running, "API Ready"},
        StatusRow{"api_unknown", api, ContainerAPIServiceHealth::unknown(), version, "running",
                  AccessibleStatus::unknown, "API Unknown"},
        StatusRow{"api_unavailable", api, ContainerAPIServiceHealth::unavailable("gone"), version, "running",
                  AccessibleStatus::unavailable, "API Unavailable"},
        StatusRow{"cli_without_version", cli, {}, std::nullopt, "running", AccessibleStatus::warning, "Not found"},
        StatusRow{"cli_without_status", cli, {}, version, std::nullopt, AccessibleStatus::unknown, "Unknown"},
        StatusRow{"running", cli, {}, version, "running", AccessibleStatus::running, "Running"},
        StatusRow{"unregistered", cli, {}, version, "unregistered", AccessibleStatus::unavailable, "Unregistered"},
        StatusRow{"stopped_capitalised", cli, {}, version, "stopped", AccessibleStatus::unknown, "Stopped"},
        StatusRow{
            "running_in_capitals_is_another_status", cli, {}, version, "RUNNING", AccessibleStatus::unknown, "Running"},
        StatusRow{"two_words", cli, {}, version, "not running", AccessibleStatus::unknown, "Not Running"},
        StatusRow{"empty_status", cli, {}, version, "", AccessibleStatus::unknown, ""}),
    test::CaseName());

} // namespace
} // namespace pallinor
