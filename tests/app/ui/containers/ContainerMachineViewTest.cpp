// The machines page over the fake `container`: the list and its texts, the page's own selection under a search,
// the enable rules (letter case of "running", loading), the rows' menus, the deletion with its confirmation, a
// refresh that keeps every row widget, and the page's one timer.
#include "ContainerMachinePageTest.h"

#include "app/ui/containers/ContainerMachineCommandBar.h"
#include "app/ui/containers/ContainerMachineCreateView.h"
#include "app/ui/kit/AccessibilityValue.h"
#include "app/ui/kit/ConfirmationDialog.h"
#include "app/ui/kit/StackTable.h"
#include "app/ui/kit/SymbolRegistry.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

namespace pallinor::test {
namespace {

using ::testing::ElementsAre;

// Drives the machines page with clicks, searches and menu items, and checks both what the page
// shows and which commands the fake runtime recorded. The tests start from three machines: "dev"
// and "build", which run, and "old", which does not. Actions return at once and settle() waits for
// their commands, so a check placed between the two sees the page while it is loading. The page
// keeps its selection as an identifier, separate from the rows a search leaves visible, and
// several tests rely on that difference.
class ContainerMachineViewTest : public ContainerMachinePageTest {
protected:
    // Reads the object names of the row widgets from top to bottom, so a comparison checks the
    // order as well as the filtering.
    std::vector<std::string> shownRows() const {
        std::vector<std::string> shown;
        for (std::size_t position = 0; position < page_->table()->rowCount(); ++position) {
            shown.push_back(page_->table()->rowWidget(position)->objectName().toStdString());
        }
        return shown;
    }

    // Run, Stop, Logs, Edit, Inspect, Delete and Refresh, in that order.
    std::vector<bool> toolbarEnabled() const {
        std::vector<bool> enabled;
        for (QPushButton* button : {page_->runButton(), page_->stopButton(), page_->logsButton(), page_->editButton(),
                                    page_->inspectButton(), page_->deleteButton(), page_->refreshButton()}) {
            enabled.push_back(button->isEnabled());
        }
        return enabled;
    }

    // Needs an open confirmation: the cast gives null both for no dialog and for a dialog of
    // another type. It waits for the deletion to end, so a test that must act while the deletion
    // runs cannot use it.
    void confirmDeletion() const {
        auto* confirmation = qobject_cast<ConfirmationDialog*>(page_->deleteConfirmation());
        ASSERT_NE(confirmation, nullptr);
        EXPECT_EQ(confirmation->titleLabel()->text(), "Delete Machine?");
        confirmation->confirmButton()->click();
        EXPECT_EQ(page_->deleteConfirmation(), nullptr) << "the confirmation closes at once";
        settle();
    }
};

TEST_F(ContainerMachineViewTest, RowsShowTheMachinesInListOrderWithTheirDefaultMarkAndSpokenLabels) {
    ContainerMachineView& page = showPage();
    EXPECT_THAT(shownRows(), ElementsAre("machine.row.dev", "machine.row.build", "machine.row.old"));
    EXPECT_EQ(row("dev")->accessibleName(), "Machine dev, status running, IP address 192.168.64.10");
    EXPECT_EQ(accessibilityValue(row("dev")), "Not selected");
    // The cells are labels found in creation order: index 0 is the default mark and index 3 the
    // CPU count.
    const QList<QLabel*> devCells = row("dev")->findChildren<QLabel*>();
    const QList<QLabel*> oldCells = row("old")->findChildren<QLabel*>();
    ASSERT_EQ(devCells.size(), 7);
    EXPECT_EQ(symbolName(devCells[0]), "checkmark.circle.fill");
    EXPECT_FALSE(devCells[0]->pixmap().isNull());
    EXPECT_EQ(symbolName(oldCells[0]), "") << "a blank for any other machine";
    EXPECT_TRUE(oldCells[0]->pixmap().isNull());
    // The blank keeps the width of the mark, so the columns after it line up in every row.
    EXPECT_GE(oldCells[0]->minimumWidth(), 16);
    EXPECT_EQ(oldCells[3]->text(), "\u2014") << "no CPUs reported";
    EXPECT_TRUE(page.table()->hasDividerBelow(1));
    // The last of the three rows has index 2, and a divider is drawn only between rows.
    EXPECT_FALSE(page.table()->hasDividerBelow(2));

    clickRow("build");
    EXPECT_EQ(page.selectedMachineID(), "build");
    EXPECT_EQ(accessibilityValue(row("build")), "Selected");
    clickRow("build");
    EXPECT_EQ(page.selectedMachineID(), "build") << "a second click keeps the selection";
    EXPECT_EQ(page.refreshButton()->accessibleName(), "Refresh machines");
    EXPECT_EQ(page.refreshButton()->toolTip(), "Refresh machines");
}

TEST_F(ContainerMachineViewTest, ASearchHidingTheSelectionActsAsNoSelectionUntilItIsCleared) {
    ContainerMachineView& page = showPage();
    EXPECT_THAT(toolbarEnabled(), ElementsAre(false, false, false, false, false, false, true));
    EXPECT_TRUE(page.commandBar()->isHidden());
    // Taken while the command bar is hidden, to compare with the position once a selection shows
    // it.
    const int contentTop = page.currentContent()->geometry().top();

    clickRow("dev");
    // Run is the one button that stays off, because a running machine cannot be started again.
    EXPECT_THAT(toolbarEnabled(), ElementsAre(false, true, true, true, true, true, true)) << "dev runs";
    EXPECT_FALSE(page.commandBar()->isHidden());
    EXPECT_EQ(page.currentContent()->geometry().top(), contentTop) << "the hidden bar keeps its space";

    search("old");
    EXPECT_THAT(toolbarEnabled(), ElementsAre(false, false, false, false, false, false, true));
    EXPECT_TRUE(page.commandBar()->isHidden());
    EXPECT_EQ(page.selectedMachineID(), "dev") << "the identifier stays";
    search("");
    // No click is needed: the kept identifier finds its row again as soon as the search lets it
    // through.
    EXPECT_EQ(accessibilityValue(row("dev")), "Selected");
    EXPECT_THAT(toolbarEnabled(), ElementsAre(false, true, true, true, true, true, true));
}

TEST_F(ContainerMachineViewTest, RunningIsReadWithoutLetterCaseBothInTheSearchAndInTheEnableRules) {
    ContainerMachineView& page = showPage();
    // The spaces around the query are dropped and case is ignored, so this finds "running" as well
    // as "Running", but not the state of "old".
    search("  RUN  ");
    EXPECT_THAT(shownRows(), ElementsAre("machine.row.dev", "machine.row.build"));
    clickRow("build");
    EXPECT_FALSE(page.runButton()->isEnabled()) << "\"Running\" counts as running";
    EXPECT_TRUE(page.stopButton()->isEnabled());
    // The row's menu must follow the same rule as the toolbar, including the letter case.
    EXPECT_FALSE(menuItemEnabled("build", "Run"));
    EXPECT_TRUE(menuItemEnabled("build", "Stop"));
    search("192.168.64.11");
    EXPECT_THAT(shownRows(), ElementsAre("machine.row.build")) << "addresses are searched too";
}

TEST_F(ContainerMachineViewTest, TheMessageSaysNothingIsListedOrRepeatsTheSearchAsTyped) {
    ContainerMachineView& page = showPage();
    search(" zz ");
    EXPECT_EQ(page.currentContent(), page.messageLabel()->parentWidget());
    // The message repeats the spaces, although the matching itself ignores them.
    EXPECT_EQ(page.messageLabel()->text(), "No machines matching ' zz '");
    // This changes only the fake runtime; the page learns of it through the refresh on the next
    // line.
    changeState([](Json& model) { model["machines"] = Json::array(); });
    QCoro::waitFor(state->refreshCurrentMenu(true));
    settle();
    // The search is still " zz ", but an empty list takes precedence over a search without
    // matches.
    EXPECT_EQ(page.messageLabel()->text(), "No machines yet") << "whatever the search";
}

TEST_F(ContainerMachineViewTest, ToolbarActionsReachTheRuntimeForTheSelectedMachine) {
    ContainerMachineView& page = showPage();
    // Run needs a machine that is not running, hence "old"; Stop needs a running one, hence the
    // change to "dev" below.
    clickRow("old");
    page.runButton()->click();
    settle();
    EXPECT_EQ(callsStartingWith({"machine", "run", "--name", "old"}).size(), 1u);
    clickRow("dev");
    page.stopButton()->click();
    settle();
    EXPECT_EQ(callsStartingWith({"machine", "stop", "dev"}).size(), 1u);
    page.inspectButton()->click();
    settle();
    EXPECT_EQ(state->commandInvocation(), "container machine inspect dev");
    page.logsButton()->click();
    settle();
    EXPECT_EQ(callsStartingWith({"machine", "logs"}).size(), 1u);
    EXPECT_TRUE(state->showLogsPanel());
}

TEST_F(ContainerMachineViewTest, WhileLoadingOnlyCreateLogsAndTheMenusLogsStayEnabled) {
    ContainerMachineView& page = showPage();
    clickRow("old");
    // Holds back the next list command for 800 ms, once, so that the refresh is still loading
    // during the checks before settle().
    setFaults(Json::array({{{"argvPrefix", {"machine", "ls"}}, {"delayMs", 800}, {"once", true}}}));
    page.refreshButton()->click();
    ASSERT_TRUE(state->isLoading());
    EXPECT_THAT(toolbarEnabled(), ElementsAre(false, false, true, false, false, false, false));
    EXPECT_TRUE(page.createButton()->isEnabled());
    // "old" is not running, so its Stop would be off in any case; the other four items are off
    // because of the loading.
    for (const char* item : {"Run", "Stop", "Edit", "Inspect", "Delete"}) {
        EXPECT_FALSE(menuItemEnabled("old", item)) << item;
    }
    EXPECT_TRUE(menuItemEnabled("old", "Logs"));
    settle();
    // Run comes back with the end of the loading, while Stop stays off because "old" still does
    // not run.
    EXPECT_THAT(toolbarEnabled(), ElementsAre(true, false, true, true, true, true, true));
}

TEST_F(ContainerMachineViewTest, ARowsContextMenuRequestPopsUpItsMenuWithoutSelectingIt) {
    ContainerMachineView& page = showPage();
    QWidget* target = row("old");
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
    // The event is delivered synchronously, so the menu must open without blocking; a menu that
    // ran its own event loop would keep the test from reaching the next line.
    QCoreApplication::sendEvent(target, &request);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> titles;
    for (const QAction* action : menu->actions()) {
        titles.push_back(action->text().toStdString());
    }
    EXPECT_THAT(titles, ElementsAre("Run", "Stop", "Logs", "Edit", "Inspect", "Delete"));
    EXPECT_EQ(page.selectedMachineID(), std::nullopt);
    // An open popup would go on catching mouse and key input, so it is closed before the test
    // ends.
    menu->close();
}

TEST_F(ContainerMachineViewTest, TheMenusDeleteSelectsItsRowFirstAndTheDeletionEmptiesTheSelection) {
    ContainerMachineView& page = showPage();
    // Selecting another row first proves that the menu item moves the selection, rather than
    // finding "old" selected already.
    clickRow("dev");
    triggerMenuItem("old", "Delete");
    EXPECT_EQ(page.selectedMachineID(), "old");
    auto* confirmation = qobject_cast<ConfirmationDialog*>(page.deleteConfirmation());
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->messageLabel()->text(), "Are you sure you want to delete 'old'?");
    confirmation->cancelButton()->click();
    // Waiting before the check gives a deletion started by mistake the time to be recorded.
    settle();
    EXPECT_TRUE(callsStartingWith({"machine", "delete"}).empty()) << "Cancel deletes nothing";
    EXPECT_EQ(page.selectedMachineID(), "old");

    page.deleteButton()->click();
    confirmDeletion();
    EXPECT_EQ(callsStartingWith({"machine", "delete", "old"}).size(), 1u);
    EXPECT_EQ(page.selectedMachineID(), std::nullopt);
    EXPECT_EQ(row("old"), nullptr);
}

TEST_F(ContainerMachineViewTest, AFailedDeletionStillClearsTheSelectionButASelectionMovedMeanwhileStays) {
    ContainerMachineView& page = showPage();
    // Without "once" this failure applies to every deletion until the next setFaults() replaces
    // it.
    setFaults(Json::array({{{"argvPrefix", {"machine", "delete"}}, {"exit", 1}, {"stderr", "Error: busy\n"}}}));
    clickRow("old");
    page.deleteButton()->click();
    confirmDeletion();
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Machine Deletion Failed");
    EXPECT_EQ(page.selectedMachineID(), std::nullopt);
    // The runtime refused, so the machine is still listed; only the selection is gone.
    EXPECT_NE(row("old"), nullptr);

    setFaults(Json::array({{{"argvPrefix", {"machine", "delete"}}, {"delayMs", 300}, {"once", true}}}));
    clickRow("old");
    page.deleteButton()->click();
    auto* confirmation = qobject_cast<ConfirmationDialog*>(page.deleteConfirmation());
    ASSERT_NE(confirmation, nullptr);
    // confirmDeletion() would wait for the deletion to end, but the selection has to move while
    // the command is still held back.
    confirmation->confirmButton()->click();
    clickRow("build");
    settle();
    // The end of a deletion clears the selection only if it still names the deleted machine.
    EXPECT_EQ(page.selectedMachineID(), "build");
}

TEST_F(ContainerMachineViewTest, CreateOpensTheCreateSheetWhichClosesItselfAfterCreating) {
    ContainerMachineView& page = showPage();
    page.createButton()->click();
    auto* sheet = qobject_cast<ContainerMachineCreateView*>(page.createSheet());
    ASSERT_NE(sheet, nullptr);
    sheet->imageField()->setFocus();
    QTest::keyClicks(sheet->imageField(), "alpine:3.22");
    QTest::keyClicks(sheet->nameField(), "fresh");
    sheet->createButton()->click();
    settle();
    // The page gives up the sheet by itself once the creation has succeeded; nothing here closes
    // it.
    EXPECT_EQ(page.createSheet(), nullptr);
    EXPECT_EQ(callsStartingWith({"machine", "create"}).size(), 1u);
    EXPECT_NE(row("fresh"), nullptr);
}

TEST_F(ContainerMachineViewTest, ARefreshThatChangesNothingKeepsEveryRowWidgetAndTheScrollPosition) {
    // Adds 30 copies of the third machine, each with its own identifier, before the page first
    // loads. The 33 rows overflow the table, which the scroll check needs.
    changeState([](Json& model) {
        for (int index = 0; index < 30; ++index) {
            Json extra = model["machines"][2];
            extra["id"] = "spare-" + std::to_string(index);
            model["machines"].push_back(extra);
        }
    });
    ContainerMachineView& page = showPage();
    std::vector<QWidget*> before;
    for (std::size_t position = 0; position < page.table()->rowCount(); ++position) {
        before.push_back(page.table()->rowWidget(position));
    }
    QScrollBar* bar = page.table()->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // The middle is used because a table that jumped to its top or its bottom would then be
    // noticed.
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    page.refreshButton()->click();
    settle();
    std::vector<QWidget*> after;
    for (std::size_t position = 0; position < page.table()->rowCount(); ++position) {
        after.push_back(page.table()->rowWidget(position));
    }
    // Compares pointers, not texts: a refresh with equal data has to keep the same widgets in the
    // same order, not build equal new ones.
    EXPECT_EQ(after, before);
    EXPECT_EQ(bar->value(), scrolled);
}

TEST_F(ContainerMachineViewTest, ThePageKeepsOneTimerWhileShownAndNoneAfterItGoes) {
    showPage();
    EXPECT_TRUE(state->machineRefreshTimer());
    const std::size_t timers = scheduler->pendingTimerCount();
    // Both pages share one state, and the timer belongs to that state rather than to either page.
    ContainerMachineView second(*state);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    EXPECT_EQ(scheduler->pendingTimerCount(), timers) << "a second show starts no second timer";
    second.hide();
    // Shown pages are not counted: hiding the second one stops the shared timer although the first
    // is still visible.
    EXPECT_FALSE(state->machineRefreshTimer());
    // The timer is already stopped here, so this hide must cope with having nothing to stop, and
    // the show must start a new timer.
    page_->hide();
    page_->show();
    EXPECT_TRUE(state->machineRefreshTimer());
    // Deletes the page without hiding it first, so the timer has to be stopped on the way out as
    // well.
    page_.reset();
    EXPECT_FALSE(state->machineRefreshTimer()) << "a page deleted while shown stops its timer";
}

} // namespace
} // namespace pallinor::test
