// The container runtime's networks and volumes pages over the fake `container`, both kinds through one table of
// what differs: the message or the table, the search, the rows as assistive technology reads them, the page's own
// selection and its deletion, the busy ticks of the page timer, and the timer across page switches in a real
// main window.
#include "ContainerScreensTest.h"

#include "app/log/Logger.h"
#include "app/settings/InMemoryUserDefaults.h"
#include "app/ui/containernetworks/ContainerNetworkView.h"
#include "app/ui/containernetworks/ContainerVolumeListView.h"
#include "app/ui/kit/AccessibilityValue.h"
#include "app/ui/kit/ConfirmationDialog.h"
#include "app/ui/shell/HelpSearchNavigation.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/MenuPresentationState.h"
#include "support/CaseName.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gmock/gmock.h>

#include <chrono>
#include <functional>

namespace pallinor::test {
namespace {

// What one page kind changes in the shared tests. The noun with an "s" added is also the key of
// its list in the fake's model, and noMatchText ends with an open quote, to which a test adds the
// search and the closing quote.
struct PageKind {
    std::string name;
    SidebarItem item;
    std::function<std::unique_ptr<ContainerResourcePage>(AppState&)> make;
    std::string noun; // "network", "volume": the row identifiers and the fake's verb
    std::string deleteVerb;
    std::string emptyText;
    std::string noMatchText;
    std::string deleteTitle;
    std::string deletionFailed;
    // Listed beside the fixture's own row: a name a case-insensitive search finds, and a text of another field.
    std::string matchedName;
    std::string query;
    std::string otherFieldQuery;
    const std::optional<ScheduledTimer>& (AppStateFields::*timer)() const;
};

// Each entry runs through every TEST_P below. The query is in capitals against a lower-case name,
// and otherFieldQuery is a piece of a subnet or a driver, which the name search must ignore.
const std::vector<PageKind> pageKinds{
    {"networks", SidebarItem::network, [](AppState& state) { return std::make_unique<ContainerNetworkView>(state); },
     "network", "delete", "No networks yet", "No networks matching '", "Delete Network?", "Network Deletion Failed",
     "my-web-net", "WEB", "192.168", &AppStateFields::networkRefreshTimer},
    {"volumes", SidebarItem::volume, [](AppState& state) { return std::make_unique<ContainerVolumeListView>(state); },
     "volume", "rm", "No volumes yet", "No volumes matching '", "Delete Volume?", "Volume Deletion Failed",
     "build-cache", "CACHE", "local", &AppStateFields::volumeRefreshTimer},
};

// gtest finds this by argument lookup and prints the case's name; otherwise a failure would show
// the struct's raw bytes.
void PrintTo(const PageKind& kind, std::ostream* out) {
    *out << kind.name;
}

// Lets the window show what it rebuilt, then deletes the views it replaced: the order in which a page that went can
// stop the timer of the page that came.
void settleWindow() {
    QCoreApplication::sendPostedEvents();
    // Qt does not carry out deferred deletes in a plain sendPostedEvents call made outside the
    // event loop, so they are requested by type, after the first call has let the rebuild post
    // them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Tests add rows to the fake, build the page and then drive its widgets. The helpers below read
// page_, the base fixture's current page, so show() must come before row, search or
// confirmDeletion.
class ContainerResourcePagesTest : public ContainerScreensTest, public ::testing::WithParamInterface<PageKind> {
protected:
    // Loads the list before the page exists, so rows added earlier are there at once; rows added
    // afterwards need a refreshCurrentMenu.
    ContainerResourcePage& show() {
        loadPage(GetParam().item);
        showInWindow(GetParam().make(*state));
        return *page_;
    }

    // Changes the fake's model, not the state. A noun other than "network" is taken for a volume,
    // so a third kind would need its own branch.
    void addRow(const std::string& name) const {
        GetParam().noun == "network" ? addNetwork(name, "10.7.0.0/24") : addVolume(name);
    }

    // Null when the row is not shown. Tests look it up anew for each use because a reload or a
    // search may replace the row widgets.
    QWidget* row(const std::string& name) const {
        return findWidgetById(QString::fromStdString(GetParam().noun + ".row." + name), page_.get());
    }

    std::vector<std::string> shownRowIdentifiers() const {
        std::vector<std::string> shown;
        for (std::size_t position = 0; position < page_->table()->rowCount(); ++position) {
            shown.push_back(page_->table()->rowWidget(position)->objectName().toStdString());
        }
        return shown;
    }

    // Empties the field first, since typing adds to what is there: "we" after "nomatch-at-all"
    // would otherwise search for both joined.
    void search(const QString& text) const {
        page_->searchField()->clear();
        type(page_->searchField(), text);
    }

    // Confirms the deletion of the selected row and lets it end.
    void confirmDeletion() {
        // A failed ASSERT ends this helper and not the test. The title is read before the click
        // because the dialog closes with it.
        page_->deleteButton()->click();
        auto* confirmation = qobject_cast<ConfirmationDialog*>(page_->deleteConfirmation());
        ASSERT_NE(confirmation, nullptr);
        EXPECT_EQ(confirmation->titleLabel()->text().toStdString(), GetParam().deleteTitle);
        confirmation->confirmButton()->click();
        EXPECT_EQ(page_->deleteConfirmation(), nullptr) << "the confirmation closes at once";
        settle();
    }
};

TEST_P(ContainerResourcePagesTest, NothingListedShowsTheEmptyTextWhateverTheSearch) {
    // Empties the list, including the row the fixture puts there, since the empty text has to win
    // over the no-match text even with "abc" in the search.
    changeState([&](Json& model) { model[GetParam().noun + "s"] = Json::array(); });
    ContainerResourcePage& page = show();
    search("abc");
    EXPECT_EQ(page.currentContent(), page.messageLabel()->parentWidget());
    EXPECT_EQ(page.messageLabel()->text().toStdString(), GetParam().emptyText);
    EXPECT_FALSE(page.deleteButton()->isEnabled());
    EXPECT_TRUE(page.createButton()->isEnabled());
    EXPECT_TRUE(page.refreshButton()->isEnabled());
}

TEST_P(ContainerResourcePagesTest, TheSearchMatchesNamesAloneAndShowsItsTextAsTyped) {
    addRow(GetParam().matchedName);
    addRow("spare");
    ContainerResourcePage& page = show();
    const std::string prefix = GetParam().noun + ".row.";
    search(" \t ");
    // Three are the fixture's own row and the two added above.
    EXPECT_EQ(page.table()->rowCount(), 3u) << "blanks search for nothing";
    search(QString::fromStdString(GetParam().query));
    EXPECT_EQ(page.currentContent(), page.table());
    EXPECT_THAT(shownRowIdentifiers(), ::testing::ElementsAre(prefix + GetParam().matchedName)) << "only one holds it";
    search(QString::fromStdString(GetParam().otherFieldQuery));
    EXPECT_EQ(page.messageLabel()->text().toStdString(), GetParam().noMatchText + GetParam().otherFieldQuery + "'");
    // Blanks around the search are kept in the message, giving "No networks matching ' xyz '" on
    // the networks page.
    search(" xyz ");
    EXPECT_EQ(page.messageLabel()->text().toStdString(), GetParam().noMatchText + " xyz '");
    EXPECT_TRUE(page.messageLabel()->isVisible());
}

TEST_P(ContainerResourcePagesTest, OnlyTheLastRowHasNoDividerBelowIt) {
    ContainerResourcePage& page = show();
    ASSERT_EQ(page.table()->rowCount(), 1u);
    EXPECT_FALSE(page.table()->hasDividerBelow(0)) << "a single row has no divider";
    addRow("zeta");
    addRow("alpha");
    // Row 0 was the last and now has others below it, so the reload must work the dividers out
    // again: with three rows, 0 and 1 have one and 2 has none.
    QCoro::waitFor(state->refreshCurrentMenu(true));
    ASSERT_EQ(page.table()->rowCount(), 3u);
    EXPECT_TRUE(page.table()->hasDividerBelow(0));
    EXPECT_TRUE(page.table()->hasDividerBelow(1));
    EXPECT_FALSE(page.table()->hasDividerBelow(2));
}

// The selection is an id that outlives its row: Delete is enabled while a row with that id is
// shown, so hiding the row by search or losing it in a reload disables Delete without clearing the
// selection.
TEST_P(ContainerResourcePagesTest, AHiddenSelectionDisablesDeleteAndComesBackWithItsRow) {
    addRow("web");
    ContainerResourcePage& page = show();
    QTest::mouseClick(row("web"), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(accessibilityValue(row("web")), "Selected");
    EXPECT_TRUE(page.deleteButton()->isEnabled());
    QTest::mouseClick(row("web"), Qt::LeftButton);
    EXPECT_EQ(page.selectedID(), "web") << "a second click keeps the selection";

    search("nomatch-at-all");
    EXPECT_FALSE(page.deleteButton()->isEnabled());
    search("we");
    EXPECT_TRUE(page.deleteButton()->isEnabled());
    EXPECT_EQ(accessibilityValue(row("web")), "Selected");

    // Gone from the list after a reload, then listed again with the same id.
    changeState([&](Json& model) {
        Json& rows = model[GetParam().noun + "s"];
        rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Json& entry) { return entry["id"] == "web"; }),
                   rows.end());
    });
    QCoro::waitFor(state->refreshCurrentMenu(true));
    EXPECT_FALSE(page.deleteButton()->isEnabled());
    addRow("web");
    QCoro::waitFor(state->refreshCurrentMenu(true));
    EXPECT_TRUE(page.deleteButton()->isEnabled());
    EXPECT_EQ(accessibilityValue(row("web")), "Selected");
}

TEST_P(ContainerResourcePagesTest, ADeletionClearsTheSelectionWhenItEndsWhetherItWorkedOrNot) {
    addRow("web");
    addRow("spare");
    ContainerResourcePage& page = show();
    QTest::mouseClick(row("web"), Qt::LeftButton);
    confirmDeletion();
    // Exactly one command is expected, for example network delete web or volume rm web.
    const std::vector<std::vector<std::string>> deletions{{GetParam().noun, GetParam().deleteVerb, "web"}};
    EXPECT_EQ(callsStartingWith({GetParam().noun, GetParam().deleteVerb}), deletions);
    EXPECT_EQ(row("web"), nullptr);
    EXPECT_EQ(page.selectedID(), std::nullopt);

    // Without "once" the fault holds for each later deletion too. The trailing newline of stderr
    // is absent from the alert expected below, so the message has to be trimmed.
    setFaults(Json::array(
        {{{"argvPrefix", {GetParam().noun, GetParam().deleteVerb}}, {"exit", 2}, {"stderr", "Error: busy\n"}}}));
    QTest::mouseClick(row("spare"), Qt::LeftButton);
    confirmDeletion();
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, GetParam().deletionFailed);
    EXPECT_EQ(state->activeError()->message, "Error: busy");
    EXPECT_NE(row("spare"), nullptr) << "the row stays listed";
    EXPECT_EQ(page.selectedID(), std::nullopt);
    EXPECT_FALSE(state->isLoading());
}

TEST_P(ContainerResourcePagesTest, CancelInTheConfirmationKeepsTheSelectionAndDeletesNothing) {
    addRow("web");
    ContainerResourcePage& page = show();
    QTest::mouseClick(row("web"), Qt::LeftButton);
    page.deleteButton()->click();
    auto* confirmation = qobject_cast<ConfirmationDialog*>(page.deleteConfirmation());
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->messageLabel()->text(), "Are you sure you want to delete 'web'?");
    confirmation->cancelButton()->click();
    // Gives an unwanted deletion time to reach the fake before the calls are checked.
    settle();
    EXPECT_EQ(page.deleteConfirmation(), nullptr);
    EXPECT_TRUE(callsStartingWith({GetParam().noun, GetParam().deleteVerb}).empty());
    EXPECT_EQ(page.selectedID(), "web");
}

TEST_P(ContainerResourcePagesTest, DeleteAndRefreshAreDisabledWhileATickReloads) {
    addRow("web");
    ContainerResourcePage& page = show();
    QTest::mouseClick(row("web"), Qt::LeftButton);
    ASSERT_TRUE(page.deleteButton()->isEnabled());
    // The delay keeps the list command running while the disabled buttons are checked; "once" lets
    // the Refresh further down run without it.
    setFaults(Json::array({{{"argvPrefix", {GetParam().noun, "ls"}}, {"delayMs", 800}, {"once", true}}}));
    // Fires the page's refresh timer by moving the test scheduler's clock ten seconds, instead of
    // waiting for it.
    scheduler->advance(std::chrono::seconds(10));
    EXPECT_TRUE(state->isLoading());
    EXPECT_FALSE(page.deleteButton()->isEnabled());
    EXPECT_FALSE(page.refreshButton()->isEnabled());
    EXPECT_TRUE(page.createButton()->isEnabled());
    EXPECT_TRUE(page.searchField()->isEnabled());
    settle();
    EXPECT_TRUE(page.deleteButton()->isEnabled());
    EXPECT_TRUE(page.refreshButton()->isEnabled());

    // Counted after the tick has settled, and the scheduler is not advanced again, so the one
    // extra `ls` comes from the button.
    const std::size_t lists = callsStartingWith({GetParam().noun, "ls"}).size();
    page.refreshButton()->click();
    settle();
    EXPECT_EQ(callsStartingWith({GetParam().noun, "ls"}).size(), lists + 1) << "Refresh reloads the list";
}

INSTANTIATE_TEST_SUITE_P(Pages, ContainerResourcePagesTest, ::testing::ValuesIn(pageKinds), CaseName());

// Kept apart from the parameterized fixture because gtest does not allow TEST_F and TEST_P in the
// same suite.
class ContainerResourcePageRowsTest : public ContainerScreensTest {};

TEST_F(ContainerResourcePageRowsTest, ARowIsOneElementNamedByItsNameWithItsLabelAndValue) {
    // Rows go straight into the state, with ids unlike the names, so the test can tell which of
    // the two the identifier, label and selection use.
    state->setNetworks({{.id = "n1", .name = "web", .mode = "nat", .ipv4Subnet = "10.1.0.0/24"},
                        {.id = "n2",
                         .name = "made",
                         .mode = "hostOnly",
                         .ipv4Subnet = "10.2.0.0/24",
                         .creatorCommand = ObjectCreatorCommand::container}});
    showInWindow(std::make_unique<ContainerNetworkView>(*state));
    QWidget* web = findWidgetById("network.row.web", page_.get());
    ASSERT_NE(web, nullptr) << "named by the name, not the id";
    EXPECT_EQ(web->accessibleName(), "Network web, mode nat, IPv4 subnet 10.1.0.0/24");
    // The same accessibility object is asked before and after the click, so its value has to
    // follow the row's state.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(web);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Value), "Not selected");
    QTest::mouseClick(web, Qt::LeftButton, {}, QPoint(web->width() - 2, web->height() - 2));
    EXPECT_EQ(element->text(QAccessible::Value), "Selected") << "the whole row is the hit area";
    EXPECT_EQ(page_->selectedID(), "n1");
    EXPECT_EQ(state->selectedNetworkID(), std::nullopt) << "the selection is the page's own";

    const auto cells = web->findChildren<QLabel*>();
    // A network row holds six labels with the creator last; a missing creator is a dash in another
    // colour than the first cell's.
    ASSERT_EQ(cells.size(), 6);
    EXPECT_EQ(cells.back()->text(), "\u2014") << "no creator";
    EXPECT_NE(cells.back()->palette().color(QPalette::WindowText),
              cells.front()->palette().color(QPalette::WindowText));
    EXPECT_EQ(findWidgetById("network.row.made", page_.get())->findChildren<QLabel*>().back()->text(), "container");
    saveScreenshot(*page_, "container-networks-page");

    state->setVolumes({{.id = "v-1", .name = "cache", .driver = "local", .size = "1 GB", .labelsDisplay = "a=1"},
                       {.id = "v-2",
                        .name = "<b>bold</b>",
                        .driver = "local",
                        .size = "2 GB",
                        .creatorCommand = ObjectCreatorCommand::container}});
    // Replaces page_, so web, element and cells from the networks page must not be used from here
    // on.
    showInWindow(std::make_unique<ContainerVolumeListView>(*state));
    QWidget* cache = findWidgetById("volume.row.cache", page_.get());
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->accessibleName(), "Volume cache, driver local, size 1 GB");
    // QLabel detects rich text by default, so a name holding tags would lose them and show as bold
    // text unless the format is set to plain.
    QLabel* markup = findWidgetById("volume.row.<b>bold</b>", page_.get())->findChildren<QLabel*>().front();
    EXPECT_EQ(markup->textFormat(), Qt::PlainText) << "names from the runtime are never markup";
    QTest::mouseClick(cache, Qt::LeftButton);
    saveScreenshot(*page_, "container-volumes-page");
}

TEST_F(ContainerResourcePageRowsTest, DeletingTheDefaultNetworkShowsTheRuntimesRefusal) {
    // The page is shown before its list is loaded, the other way round from the table tests, so
    // the row must arrive in a page already on screen.
    showInWindow(std::make_unique<ContainerNetworkView>(*state));
    loadPage(SidebarItem::network);
    QTest::mouseClick(findWidgetById("network.row.default", page_.get()), Qt::LeftButton);
    page_->deleteButton()->click();
    qobject_cast<ConfirmationDialog*>(page_->deleteConfirmation())->confirmButton()->click();
    settle();
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Network Deletion Failed");
    EXPECT_EQ(state->activeError()->message, "Error: cannot delete the default network");
    EXPECT_NE(findWidgetById("network.row.default", page_.get()), nullptr);
    EXPECT_EQ(page_->selectedID(), std::nullopt);
}

TEST_F(ContainerResourcePageRowsTest, EachShownPageKeepsOneTimerAcrossPageSwitchesAndRebuilds) {
    loadPage(SidebarItem::network);
    // Declared before the window so that they are destroyed after it; it is given both in its
    // commands.
    MenuPresentationState menuState;
    HelpSearchNavigation navigation;
    MainWindow window(*state, std::make_shared<InMemoryUserDefaults>(), false,
                      PallinorCommands{menuState, navigation, {}, {}, {}, nullptr, Logger::shared()});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NE(findWidgetById("networks.page", &window), nullptr);
    EXPECT_TRUE(state->networkRefreshTimer());
    // The count with one page timer running is the baseline: switching pages or rebuilding must
    // stop one timer for each it starts, so the total returns to this number.
    const std::size_t timers = scheduler->pendingTimerCount();

    state->selectMenu(SidebarItem::volume, false);
    // Without this the replaced page could still exist, and its end would not yet have had its
    // effect on the timers.
    settleWindow();
    EXPECT_FALSE(state->networkRefreshTimer()) << "the page switch stops the networks timer";
    EXPECT_TRUE(state->volumeRefreshTimer());

    // Opening a panel rebuilds the window's columns with a new volumes page; the old one goes after it.
    state->setShowLogsPanel(true);
    ASSERT_TRUE(window.showsDetailColumn());
    settleWindow();
    EXPECT_TRUE(state->volumeRefreshTimer()) << "the old page's end leaves the new page's timer running";
    EXPECT_EQ(scheduler->pendingTimerCount(), timers);

    state->setShowLogsPanel(false);
    state->selectMenu(SidebarItem::network, false);
    settleWindow();
    EXPECT_FALSE(state->volumeRefreshTimer());
    EXPECT_TRUE(state->networkRefreshTimer()) << "coming back makes a new one";
    EXPECT_EQ(scheduler->pendingTimerCount(), timers);
}

} // namespace
} // namespace pallinor::test
