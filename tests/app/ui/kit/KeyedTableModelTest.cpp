// The kit's keyed table model: each refresh arrives as inserts, removals, moves and changes, never as a reset,
// so the selection, the sort and the scroll position stay where the user left them.
#include "app/ui/kit/KeyedTableModel.h"

#include "support/CaseName.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace pallinor::test {
namespace {

// Feeds lists of rows to a small two-column model and checks both the resulting rows and the
// signals sent on the way. The base class holds the rows and works out the differences in apply(),
// while the derived model adds just the columns and the cell text. A row is identified by its id
// together with its runtime, and its equality operator also covers the state, so a new state is a
// change to the same row. The table of cases looks at final content and persistent indexes; the
// last test looks at the exact signals of one refresh.
struct Row {
    std::string id;
    std::string state = "running";
    std::string runtime = "container";
    bool operator==(const Row&) const = default;
};

class RowModel final : public KeyedTableModel<Row> {
public:
    // A flat table has no columns below a row, hence zero for a valid parent.
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) {
            return {};
        }
        const Row& row = rowAt(index.row());
        // The runtime is not shown in either column, so two rows may look alike and still be
        // different rows.
        return QString::fromStdString(index.column() == 0 ? row.id : row.state);
    }
};

Row row(std::string id, std::string state = "running", std::string runtime = "container") {
    return Row{std::move(id), std::move(state), std::move(runtime)};
}

struct ApplyCase {
    std::string name;
    std::vector<Row> before;
    std::vector<Row> after;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ApplyCase; without it a failure would print the raw bytes of the case.
void PrintTo(const ApplyCase& test, std::ostream* out) {
    *out << test.name;
}

class KeyedTableModelApplyTest : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(KeyedTableModelApplyTest, EndsWithTheNewRowsWithoutAResetAndKeepsEachRowsIdentity) {
    RowModel model;
    model.apply(GetParam().before);
    // Qt moves a persistent index along with its row and makes it invalid when the row is removed.
    std::map<std::string, QPersistentModelIndex> kept;
    for (int index = 0; index < model.rowCount(); ++index) {
        kept.emplace(model.rowAt(index).id + model.rowAt(index).runtime, QPersistentModelIndex(model.index(index, 1)));
    }
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);

    model.apply(GetParam().after);

    EXPECT_EQ(model.rows(), GetParam().after);
    EXPECT_EQ(resets.count(), 0);
    // A layout change could also reorder rows, but the model must announce moves instead.
    EXPECT_EQ(layouts.count(), 0);
    // A row that stays is the same row afterwards, wherever it went.
    for (const auto& [key, index] : kept) {
        if (index.isValid()) {
            EXPECT_EQ(model.rowAt(index.row()).id + model.rowAt(index.row()).runtime, key);
        }
    }
}

// In the mixed case a and c go, d moves before b and changes its state, and x and y arrive. In the
// last case both rows share the id "a", so matching by id alone would confuse them.
const std::vector<ApplyCase> applyCases{
    {"first_rows_arrive", {}, {row("a"), row("b")}},
    {"every_row_goes", {row("a"), row("b")}, {}},
    {"new_rows_at_the_front_and_the_end", {row("b"), row("c")}, {row("a"), row("b"), row("c"), row("d")}},
    {"runs_removed_from_the_middle",
     {row("a"), row("b"), row("c"), row("d"), row("e"), row("f")},
     {row("a"), row("d"), row("f")}},
    {"one_row_changes_its_state", {row("a"), row("b")}, {row("a"), row("b", "exited")}},
    {"the_order_turns_round", {row("a"), row("b"), row("c")}, {row("c"), row("b"), row("a")}},
    {"moved_changed_inserted_and_removed_at_once",
     {row("a"), row("b"), row("c"), row("d")},
     {row("x"), row("d", "exited"), row("b"), row("y")}},
    {"the_same_id_in_both_runtimes",
     {row("a"), row("a", "exited", "docker")},
     {row("a", "exited"), row("b"), row("a", "running", "docker")}},
};

INSTANTIATE_TEST_SUITE_P(Table, KeyedTableModelApplyTest, ::testing::ValuesIn(applyCases), CaseName());

TEST(KeyedTableModelTest, AnnouncesOnlyTheRowsThatChangedInRuns) {
    RowModel model;
    model.apply({row("a"), row("b"), row("c"), row("d"), row("e")});
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.apply({row("a"), row("c", "exited"), row("d", "exited"), row("e"), row("f")});

    ASSERT_EQ(removed.count(), 1);
    // Argument 1 of the signal is the first affected row, after the parent index.
    EXPECT_EQ(removed.at(0).at(1).toInt(), 1); // b
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 4); // f
    ASSERT_EQ(changed.count(), 1);              // c and d, one run over every column
    // Rows are counted after b has gone, so c is at 1 and d at 2.
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>().row(), 2);
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>().column(), 1);
}

} // namespace
} // namespace pallinor::test
