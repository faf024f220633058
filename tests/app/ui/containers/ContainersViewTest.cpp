// The Containers page without a runtime: which buttons each selection shows and when they are enabled, the
// command row, the content chosen after rows and loading, and the two confirmation dialogs.
#include "app/ui/containers/ContainersView.h"

#include "BusyboxRow.h"

#include "app/ui/containers/ContainerActionRow.h"
#include "app/ui/containers/ContainerCommandRow.h"
#include "app/ui/containers/ContainerListView.h"
#include "app/ui/containers/DeleteConfirmationDialog.h"
#include "app/ui/containers/PruneStoppedDialog.h"

#include "app/ui/kit/BusyIndicator.h"
#include "app/ui/kit/CommandField.h"
#include "app/ui/kit/EmptyStateView.h"
#include "app/ui/kit/SheetBinding.h"

#include "app/state/AppStateTestSupport.h"
#include "support/CaseName.h"
#include "support/ui/FindById.h"
#include "support/ui/ScopedDisplayOptions.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pallinor::test {
namespace {

using Buttons = std::vector<std::pair<std::string, bool>>; // the visible buttons, title and enabled, in order

// Sets AppState fields by hand and reads back what the widgets show, so no command has to run.
// Each ActionRowCase describes a state and the buttons expected from it; the parameterized test
// builds a fresh action row for each one. The later tests keep one widget and change the state
// under it, checking that it follows at once. Widgets hold on to the state they are given, so the
// state is declared first and destroyed last.
struct ActionRowCase {
    std::string name;
    std::vector<ContainerRow> containers;
    std::vector<ContainerRow> dockerContainers;
    IdentifierSet selection;
    IdentifierSet busy;
    bool batchRunning;
    // Hidden buttons are left out, so one that shows when it should not fails the case as much as
    // a missing one.
    Buttons buttons;
    // Compared in each case, also where Export itself is hidden, as with no selection or two
    // selected rows.
    std::string exportToolTip;
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it a failure would
// show the bytes of the struct.
void PrintTo(const ActionRowCase& test, std::ostream* out) {
    *out << test.name;
}

class ContainerActionRowTest : public ::testing::TestWithParam<ActionRowCase>, public AppStateHarness {};

TEST_P(ContainerActionRowTest, ShowsTheSetOfTheSelectionWithItsEnableRules) {
    const ActionRowCase& test = GetParam();
    const auto state = makeState();
    state->setContainers(test.containers);
    state->setDockerContainers(test.dockerContainers);
    state->setSelectedContainerIDs(test.selection);
    state->setBusyContainerIDs(test.busy);
    state->setIsBatchActionRunning(test.batchRunning);
    // Built after the state is complete, so the cases check the row's first look, not its reaction
    // to changes.
    ContainerActionRow actions(*state);
    Buttons shown;
    // findChildren follows the object tree, so the order of the expected buttons is part of the
    // check.
    for (const QPushButton* button : actions.findChildren<QPushButton*>()) {
        // The row is never shown, so isVisible() would be false for every button; isVisibleTo()
        // asks whether it would appear if the row did.
        if (button->isVisibleTo(&actions)) {
            shown.emplace_back(button->text().toStdString(), button->isEnabled());
        }
    }
    EXPECT_EQ(shown, test.buttons);
    EXPECT_EQ(actions.exportButton()->toolTip().toStdString(), test.exportToolTip);
}

// One running and one stopped row. It must stand above actionRowCases, which copies it while the
// file's globals are initialised in order.
const std::vector<ContainerRow> mixed{busyboxRow("web", "running"), busyboxRow("db", "exited")};

// The values are name, container rows, Docker rows, selection, busy ids, batch flag, buttons,
// tooltip. With "db" selected, Run and Export are on because it has exited; making "db" busy turns
// both off but keeps the tooltip, which changes only for a running row. For two rows, one stopped
// row is enough for Run Selected: "web" and "db" enable it, while "running" and "Running" do not,
// so case is ignored. Blanks are not: " running " enables neither Run nor Stop.
const std::vector<ActionRowCase> actionRowCases{
    {"no_selection_offers_only_prune", mixed, {}, {}, {}, false, {{"Prune Stopped", true}}, "export to tar file"},
    {"a_batch_holds_off_prune", mixed, {}, {}, {}, true, {{"Prune Stopped", false}}, "export to tar file"},
    {"a_running_row_can_be_stopped_browsed_and_not_exported",
     mixed,
     {},
     {"web"},
     {},
     false,
     {{"Run", false}, {"Stop", true}, {"Inspect", true}, {"Browse Files", true}, {"Export", false}, {"Delete", true}},
     "can only export stopped container"},
    {"a_stopped_row_can_be_started_and_exported",
     mixed,
     {},
     {"db"},
     {},
     false,
     {{"Run", true}, {"Stop", false}, {"Inspect", true}, {"Browse Files", false}, {"Export", true}, {"Delete", true}},
     "export to tar file"},
    {"an_id_in_neither_list_can_be_inspected_exported_and_deleted",
     mixed,
     {},
     {"gone"},
     {},
     false,
     {{"Run", false}, {"Stop", false}, {"Inspect", true}, {"Browse Files", false}, {"Export", true}, {"Delete", true}},
     "export to tar file"},
    {"a_busy_row_can_be_neither_started_stopped_nor_exported",
     mixed,
     {},
     {"db"},
     {"db"},
     false,
     {{"Run", false}, {"Stop", false}, {"Inspect", true}, {"Browse Files", false}, {"Export", false}, {"Delete", true}},
     "export to tar file"},
    {"the_container_runtimes_row_wins_over_dockers",
     {busyboxRow("web", "exited")},
     {busyboxRow("web", "running")},
     {"web"},
     {},
     false,
     {{"Run", true}, {"Stop", false}, {"Inspect", true}, {"Browse Files", false}, {"Export", true}, {"Delete", true}},
     "export to tar file"},
    {"running_with_blanks_is_not_running",
     {busyboxRow("web", " running ")},
     {},
     {"web"},
     {},
     false,
     {{"Run", false}, {"Stop", false}, {"Inspect", true}, {"Browse Files", false}, {"Export", true}, {"Delete", true}},
     "export to tar file"},
    {"two_rows_can_be_started_stopped_and_deleted",
     mixed,
     {},
     {"web", "db"},
     {},
     false,
     {{"Run Selected", true}, {"Stop Selected", true}, {"Delete", true}},
     "export to tar file"},
    {"two_running_rows_cannot_be_started",
     {busyboxRow("web", "running"), busyboxRow("api", "Running")},
     {},
     {"web", "api"},
     {},
     false,
     {{"Run Selected", false}, {"Stop Selected", true}, {"Delete", true}},
     "export to tar file"},
    {"a_batch_disables_the_batch_set",
     mixed,
     {},
     {"web", "db"},
     {},
     true,
     {{"Run Selected", false}, {"Stop Selected", false}, {"Delete", false}},
     "export to tar file"},
};

INSTANTIATE_TEST_SUITE_P(Table, ContainerActionRowTest, ::testing::ValuesIn(actionRowCases), CaseName());

class ContainersViewTest : public AppStateTest {};

TEST_F(ContainersViewTest, TheCommandRowShowsForOneSelectionOnlyAndKeepsItsHeight) {
    const auto state = makeState();
    state->setContainers(mixed);
    ContainerCommandRow command(*state);
    EXPECT_FALSE(command.commandField()->isVisibleTo(&command));
    // Measured while nothing is selected and the field is hidden: the row keeps its space, so the
    // content below need not move when a selection comes.
    EXPECT_EQ(command.minimumHeight(), 32);
    state->setSelectedContainerIDs({"web"});
    EXPECT_TRUE(command.commandField()->isVisibleTo(&command));
    EXPECT_TRUE(command.logsButton()->isEnabled());
    state->setSelectedContainerIDs({"web", "db"});
    EXPECT_FALSE(command.commandField()->isVisibleTo(&command));
}

TEST_F(ContainersViewTest, ABlankCommandFlashesTheFieldOnceOrStaysRedWithReduceMotion) {
    const auto state = makeState();
    state->setSelectedContainerIDs({"web"});
    ContainerCommandRow command(*state);
    // Blanks and a line break alone count as no command.
    command.commandField()->setText(" \n ");
    QTest::mouseClick(command.runCommandButton(), Qt::LeftButton);
    EXPECT_TRUE(command.isCommandFieldShowingError());
    EXPECT_FALSE(command.commandRequiredLine()->isVisibleTo(&command));
    // Returns as soon as the red is gone; the 5000 milliseconds are only the limit for a slow
    // machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !command.isCommandFieldShowingError(); }, 5000));

    // Holds until the end of the test, so the second attempt runs with reduced motion.
    const ScopedDisplayOptions steady({.reduceMotion = true});
    command.runCommand();
    // Twice the length of a flash: had one been started, it would be over by now, so red that is
    // still there is the steady kind.
    QTest::qWait(2 * CommandField::errorFlashMilliseconds);
    EXPECT_TRUE(command.isCommandFieldShowingError());
    EXPECT_TRUE(command.commandRequiredLine()->isVisibleTo(&command));
    // Typing is what ends the steady error, and the new text must survive the clearing.
    command.commandField()->setText("ls");
    EXPECT_FALSE(command.isCommandFieldShowingError());
    EXPECT_EQ(command.commandField()->text(), "ls");
}

TEST_F(ContainersViewTest, CheckingTTYTurnsInteractiveOnAndHoldsIt) {
    const auto state = makeState();
    state->setSelectedContainerIDs({"web"});
    ContainerCommandRow command(*state);
    EXPECT_TRUE(command.interactiveCheckBox()->isChecked());
    // Switched off by hand first, so that the next check proves TTY turned it on rather than
    // finding the default.
    command.interactiveCheckBox()->setChecked(false);
    command.ttyCheckBox()->setChecked(true);
    EXPECT_TRUE(command.interactiveCheckBox()->isChecked());
    EXPECT_FALSE(command.interactiveCheckBox()->isEnabled());
    command.ttyCheckBox()->setChecked(false);
    // Unchecking TTY only releases the box; the earlier unchecked value does not come back.
    EXPECT_TRUE(command.interactiveCheckBox()->isChecked());
    EXPECT_TRUE(command.interactiveCheckBox()->isEnabled());
}

// Walks through the combinations in turn: loading without rows, neither, rows while loading, rows
// alone. The loading view is only for a page with nothing to show yet.
TEST_F(ContainersViewTest, TheContentFollowsTheRowsAndTheLoadingFlag) {
    const auto state = makeState();
    state->setIsLoading(true);
    ContainersView page(*state);
    EXPECT_EQ(page.currentContent(), page.loadingView());
    state->setIsLoading(false);
    EXPECT_EQ(page.currentContent(), page.emptyStateView());
    EXPECT_EQ(page.emptyStateView()->titleLabel()->text(), "No Containers");
    EXPECT_EQ(page.emptyStateView()->messageLabel()->text(), "The container list command returned no rows.");
    // Docker rows alone are enough to bring up the list, though the container runtime has none.
    state->setDockerContainers(mixed);
    state->setIsLoading(true);
    // A reload keeps the rows on screen and shows its progress inside the list.
    EXPECT_EQ(page.currentContent(), page.listView());
    EXPECT_TRUE(page.listView()->loadingIndicator()->isVisibleTo(page.listView()));
    state->setIsLoading(false);
    EXPECT_FALSE(page.listView()->loadingIndicator()->isVisibleTo(page.listView()));
}

TEST_F(ContainersViewTest, TheDeleteDialogCountsAndSortsTheSelectionAndEscapeCancels) {
    EXPECT_EQ(DeleteConfirmationDialog::question(1), "Are you sure you want to delete 1 container?");
    // Only exactly one is singular; zero takes the plural.
    EXPECT_EQ(DeleteConfirmationDialog::question(0), "Are you sure you want to delete 0 containers?");
    const auto state = makeState();
    state->setContainers({busyboxRow("b1", "exited"), busyboxRow("a2", "exited")});
    ContainersView page(*state);
    page.show();
    state->setSelectedContainerIDs({"b1", "a2"});
    QTest::mouseClick(page.actionRow()->deleteSelectedButton(), Qt::LeftButton);
    ASSERT_TRUE(state->showDeleteConfirmation());
    auto* dialog = qobject_cast<DeleteConfirmationDialog*>(page.deleteSheet()->sheet());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->messageLabel()->text(), "Are you sure you want to delete 2 containers?");
    std::vector<QString> lines;
    for (const QLabel* line : dialog->identifierList()->findChildren<QLabel*>()) {
        lines.push_back(line->text());
    }
    // Selected as b1, a2 but listed by id, so the order on screen does not depend on the order of
    // selection.
    EXPECT_EQ(lines, (std::vector<QString>{"a2", "b1"}));
    // The selection changes under the open dialog, whose count has to follow, or the user would
    // confirm a number that no longer holds.
    state->setSelectedContainerIDs({"a2"});
    EXPECT_EQ(dialog->messageLabel()->text(), "Are you sure you want to delete 1 container?");

    QTest::keyClick(dialog, Qt::Key_Escape);
    // Cancelling must also clear the flag in the state, not merely close the window.
    EXPECT_FALSE(state->showDeleteConfirmation());
}

// The state has no rows at all here: the button is offered whenever nothing is selected and does
// not depend on there being a stopped container.
TEST_F(ContainersViewTest, PruneStoppedOpensItsDialogAndEscapeClosesIt) {
    const auto state = makeState();
    ContainersView page(*state);
    page.show();
    QTest::mouseClick(page.actionRow()->pruneButton(), Qt::LeftButton);
    auto* dialog = qobject_cast<PruneStoppedDialog*>(page.pruneSheet()->sheet());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), "Prune Stopped Containers");
    EXPECT_EQ(dialog->messageLabel()->text(), "Are you sure you want to remove all stopped containers?");
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(page.pruneSheet()->sheet(), nullptr);
}

} // namespace
} // namespace pallinor::test
