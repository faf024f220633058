// The container table's context menu: which items it shows and which are enabled, for the rows it was opened on.
#include "app/ui/containers/ContainerContextMenu.h"

#include "BusyboxRow.h"

#include "app/state/AppState.h"

#include "app/state/AppStateTestSupport.h"
#include "support/CaseName.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pallinor::test {
namespace {

using Items = std::vector<std::pair<std::string, bool>>; // title and enabled, in order, separators left out

struct MenuCase {
    std::string name;
    std::vector<ContainerRow> rows;
    // The ids the menu is opened on. They may be empty or name a container that has no row.
    IdentifierSet ids;
    IdentifierSet busy;
    bool batchRunning;
    Items items;
};

// GoogleTest finds this through the type's namespace, so it has to stay in the same one as
// MenuCase. A failing case is then reported by its name instead of its raw bytes.
void PrintTo(const MenuCase& menuCase, std::ostream* out) {
    *out << menuCase.name;
}

Items itemsOf(const QMenu& menu) {
    Items items;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) {
            items.emplace_back(action->text().toStdString(), action->isEnabled());
        }
    }
    return items;
}

// The harness is mixed in beside TestWithParam, which already brings the GoogleTest base class.
class ContainerContextMenuTest : public ::testing::TestWithParam<MenuCase>, public AppStateHarness {};

TEST_P(ContainerContextMenuTest, ShowsTheItemsOfItsRowsWithTheirEnableRules) {
    const MenuCase& test = GetParam();
    const auto state = makeState();
    // The busy ids and the batch flag are set before the menu is made, so that it is built for
    // them.
    state->setBusyContainerIDs(test.busy);
    state->setIsBatchActionRunning(test.batchRunning);
    // The menu gets no parent, so the unique_ptr is its sole owner. It is declared after the state
    // and is therefore destroyed before it.
    const std::unique_ptr<QMenu> menu(makeContainerContextMenu(*state, test.rows, test.ids, nullptr));
    EXPECT_EQ(itemsOf(*menu), test.items);
}

// Has to stay above menuCases, which copies these rows while it is being initialised; constants in
// one file are initialised from top to bottom.
const std::vector<ContainerRow> twoRows{busyboxRow("web", "running"), busyboxRow("db", "exited")};

// The number of ids that match a row picks the menu: exactly one gives the row menu with View
// Logs, none or two give the "Selected" titles. So "db" with the missing "gone" counts as one row.
// States compare without regard to case, but outer blanks are accepted only for exited: "
// exited\n" can be run, " running " cannot be stopped. For several rows, one that qualifies is
// enough to enable Run Selected or Stop Selected. A busy row can still be deleted, while a running
// batch blocks Delete as well.
const std::vector<MenuCase> menuCases{
    {"empty_space_disables_every_batch_item",
     twoRows,
     {},
     {},
     false,
     {{"Run Selected", false}, {"Stop Selected", false}, {"Delete", false}}},
    {"running_with_a_capital_can_be_stopped",
     {busyboxRow("web", "Running")},
     {"web"},
     {},
     false,
     {{"Run", false}, {"Stop", true}, {"View Logs", true}, {"Delete", true}}},
    {"exited_with_blanks_around_can_be_started",
     {busyboxRow("web", " exited\n")},
     {"web"},
     {},
     false,
     {{"Run", true}, {"Stop", false}, {"View Logs", true}, {"Delete", true}}},
    {"running_with_blanks_around_is_neither",
     {busyboxRow("web", " running ")},
     {"web"},
     {},
     false,
     {{"Run", false}, {"Stop", false}, {"View Logs", true}, {"Delete", true}}},
    {"paused_can_be_neither_started_nor_stopped",
     {busyboxRow("web", "paused")},
     {"web"},
     {},
     false,
     {{"Run", false}, {"Stop", false}, {"View Logs", true}, {"Delete", true}}},
    {"busy_row_can_be_neither_started_nor_stopped",
     twoRows,
     {"db"},
     {"db"},
     false,
     {{"Run", false}, {"Stop", false}, {"View Logs", true}, {"Delete", true}}},
    {"batch_running_disables_the_row_and_delete",
     twoRows,
     {"web"},
     {},
     true,
     {{"Run", false}, {"Stop", false}, {"View Logs", true}, {"Delete", false}}},
    {"running_and_exited_rows_can_be_started_and_stopped",
     twoRows,
     {"web", "db"},
     {},
     false,
     {{"Run Selected", true}, {"Stop Selected", true}, {"Delete", true}}},
    {"batch_running_disables_every_batch_item",
     twoRows,
     {"web", "db"},
     {},
     true,
     {{"Run Selected", false}, {"Stop Selected", false}, {"Delete", false}}},
    {"two_running_rows_cannot_be_started",
     {busyboxRow("web", "running"), busyboxRow("api", "RUNNING")},
     {"web", "api"},
     {},
     false,
     {{"Run Selected", false}, {"Stop Selected", true}, {"Delete", true}}},
    {"one_present_and_one_missing_id_give_the_row_menu",
     twoRows,
     {"db", "gone"},
     {},
     false,
     {{"Run", true}, {"Stop", false}, {"View Logs", true}, {"Delete", true}}},
};

INSTANTIATE_TEST_SUITE_P(Table, ContainerContextMenuTest, ::testing::ValuesIn(menuCases), CaseName());

class ContainerContextMenuActionTest : public AppStateTest {};

TEST_F(ContainerContextMenuActionTest, AnItemSelectsEveryIdTheMenuWasOpenedOn) {
    const auto state = makeState();
    // A different selection is set beforehand, so the check below shows that the item replaces it
    // and does not add to it.
    state->setSelectedContainerIDs({"web"});
    const std::unique_ptr<QMenu> menu(makeContainerContextMenu(*state, twoRows, {"db", "gone"}, nullptr));
    const QList<QAction*> actions = menu->actions();
    // Delete is the last action of the menu, which is why it can be taken from the back.
    actions.back()->trigger(); // Delete
    // The id without a row is selected too, although the menu itself was built for the single row
    // "db".
    EXPECT_EQ(state->selectedContainerIDs(), (IdentifierSet{"db", "gone"}));
    // Triggering Delete raises the confirmation.
    EXPECT_TRUE(state->showDeleteConfirmation());
}

} // namespace
} // namespace pallinor::test
