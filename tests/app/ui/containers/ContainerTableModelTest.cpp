// The container table's model and the table over it: its columns, and a refresh that keeps the selection, the
// sort and the scroll position where the user left them.
#include "app/ui/containers/ContainerTableModel.h"
#include "app/ui/containers/ContainerListView.h"
#include "app/ui/containers/ContainerTableSortProxy.h"

#include "app/state/AppStateTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallinor::test {
namespace {

// Exercises the container table at two levels: the model and its sort proxy without a window, then
// ContainerListView over an AppState. Rows go in through apply or setRows and are read back
// through the model's roles or in table order. The sort is held by the header and the selection by
// the state, so both have to outlast a new set of rows. Tests that depend on row positions process
// events first, as the view lays its rows out later.
ContainerRow modelRow(std::string id, std::string state = "running",
                 std::optional<ObjectCreatorCommand> creator = ObjectCreatorCommand::container) {
    return ContainerRow{.id = std::move(id), .image = "busybox", .state = std::move(state), .creatorCommand = creator};
}

std::vector<std::string> idsOf(const std::vector<ContainerRow>& rows) {
    std::vector<std::string> ids;
    for (const ContainerRow& container : rows) {
        ids.push_back(container.id);
    }
    return ids;
}

TEST(ContainerTableModelTest, TheCreatorColumnShowsTheRuntimeOrADashInTheSecondaryColourThatSortsFirst) {
    ContainerTableModel model;
    model.setSecondaryTextColor(QColor(Qt::darkGray));
    // Given as docker, none, container, so the expected order b, c, a differs from the order given
    // and an unsorted proxy would fail.
    model.apply({modelRow("a", "running", ObjectCreatorCommand::docker), modelRow("b", "running", std::nullopt),
                 modelRow("c", "running", ObjectCreatorCommand::container)});
    const int creator = static_cast<int>(ContainerTableColumn::creator);
    EXPECT_EQ(model.index(0, creator).data().toString(), "docker");
    // An invalid value leaves the colour to the view; only the dash has one of its own.
    EXPECT_FALSE(model.index(0, creator).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.index(1, creator).data().toString(), QString::fromUtf8("\u2014"));
    EXPECT_EQ(model.index(1, creator).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGray));

    ContainerTableSortProxy proxy;
    proxy.setSourceModel(&model);
    proxy.sort(creator, Qt::AscendingOrder);
    // Column 1 holds the ID. Compared by character code the dash would come after the letters, so
    // its place in front cannot come from comparing the shown texts that way.
    EXPECT_EQ(proxy.index(0, 1).data().toString(), "b");
    EXPECT_EQ(proxy.index(1, 1).data().toString(), "c");
    EXPECT_EQ(proxy.index(2, 1).data().toString(), "a");
}

TEST(ContainerTableModelTest, TheActionColumnFollowsTheRowsStateAndItsBusyMarker) {
    ContainerTableModel model;
    std::string busy;
    // The test captures busy by reference, so assigning to it later changes the answer without the
    // model hearing of it.
    model.setBusyTest([&busy](const std::string& id) { return id == busy; });
    // " Exited " has spaces and a capital, yet must offer the start symbol: the row's state is
    // matched without regard to either.
    model.apply({modelRow("run"), modelRow("stop", " Exited "), modelRow("pause", "paused")});
    const auto action = [&model](int index, int role) {
        return model.index(index, 0).data(role);
    };
    EXPECT_EQ(action(0, ContainerTableModel::actionSymbolRole).toString(), "pause.fill");
    EXPECT_EQ(action(0, Qt::ToolTipRole).toString(), "Stop container");
    EXPECT_EQ(action(1, ContainerTableModel::actionSymbolRole).toString(), "play.fill");
    // A paused row has no action at all, which shows as an empty symbol, a disabled cell and a
    // text that says so.
    EXPECT_EQ(action(2, ContainerTableModel::actionSymbolRole).toString(), "");
    EXPECT_EQ(action(2, Qt::AccessibleTextRole).toString(), "No container action available");
    EXPECT_FALSE(action(2, ContainerTableModel::actionEnabledRole).toBool());
    EXPECT_TRUE(action(0, ContainerTableModel::actionEnabledRole).toBool());
    busy = "run";
    // Created after apply, so only the signal of the refresh is counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Nothing else tells the views that the busy answer changed. One signal has to serve the whole
    // table, not one for each row.
    model.refreshActionAvailability();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(action(0, ContainerTableModel::actionEnabledRole).toBool());
}

class ContainerListViewTest : public AppStateTest {};

TEST_F(ContainerListViewTest, SelectionSortAndScrollSurviveARefresh) {
    const auto state = makeState();
    std::vector<ContainerRow> rows;
    for (int index = 0; index < 200; ++index) {
        // The IDs run from c1000 to c1199, all of one length, so sorting them as text is also
        // sorting them by number.
        rows.push_back(modelRow("c" + std::to_string(1000 + index)));
    }
    ContainerListView view(*state);
    view.resize(900, 300);
    view.show();
    view.setRows(rows);
    // The user sorts by ID, descending, selects two rows and scrolls to the bottom.
    view.table()->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
    state->setSelectedContainerIDs({"c1000", "c1150"});
    QScrollBar* scroll = view.table()->verticalScrollBar();
    QCoreApplication::processEvents(); // the view lays its rows out later
    scroll->setValue(scroll->maximum());
    const int scrolled = scroll->value();
    // Without a scrolled table the comparison at the end would hold for 0 and prove nothing.
    ASSERT_GT(scrolled, 0);
    // A reset of the model makes the view drop its selection, so a refresh has to arrive as rows
    // removed, changed and inserted.
    QSignalSpy resets(view.sortProxy(), &QAbstractItemModel::modelReset);

    rows.erase(rows.begin() + 10); // c1010 goes
    // The removal above moved later rows up by one, so index 150 now holds c1151 and not c1150,
    // which is selected.
    rows[150].state = "exited";    // c1151 changes
    rows.push_back(modelRow("c0999"));  // sorts last, below the selection
    view.setRows(rows);
    QCoreApplication::processEvents();

    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(view.table()->horizontalHeader()->sortIndicatorSection(), 1);
    EXPECT_EQ(view.table()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    const std::vector<ContainerRow> shown = view.rowsInTableOrder();
    // 200 rows less one removed plus one added.
    ASSERT_EQ(shown.size(), 200U);
    EXPECT_EQ(shown.front().id, "c1199");
    EXPECT_EQ(shown.back().id, "c0999");
    // Gathered as a set, as selectedRows promises no useful order. Table and state are checked
    // separately because either could lose the selection alone.
    IdentifierSet selected;
    for (const QModelIndex& index : view.table()->selectionModel()->selectedRows()) {
        selected.insert(index.data(ContainerTableModel::containerIDRole).toString().toStdString());
    }
    EXPECT_EQ(selected, (IdentifierSet{"c1000", "c1150"}));
    EXPECT_EQ(state->selectedContainerIDs(), (IdentifierSet{"c1000", "c1150"}));
    EXPECT_EQ(scroll->value(), scrolled);
}

TEST_F(ContainerListViewTest, KeepsThePagesOrderUntilAHeaderClickAndNeverSortsByTheActionColumn) {
    const auto state = makeState();
    ContainerListView view(*state);
    view.setRows({modelRow("b"), modelRow("c"), modelRow("a")});
    EXPECT_EQ(idsOf(view.rowsInTableOrder()), (std::vector<std::string>{"b", "c", "a"}));
    // Column 0 holds the action, which has no order, so the rows stay as the page gave them.
    view.table()->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    EXPECT_EQ(idsOf(view.rowsInTableOrder()), (std::vector<std::string>{"b", "c", "a"}));
    view.table()->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    EXPECT_EQ(idsOf(view.rowsInTableOrder()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ContainerListViewTest, AMenuAppliesToTheSelectionItWasOpenedInOrToTheClickedRowAlone) {
    const auto state = makeState();
    ContainerListView view(*state);
    view.resize(900, 400);
    view.show();
    view.setRows({modelRow("a"), modelRow("b"), modelRow("c")});
    // "gone" has no row in the table, but stays part of the selection held by the state.
    state->setSelectedContainerIDs({"a", "b", "gone"});
    QCoreApplication::processEvents();
    const auto centreOf = [&view](int index) {
        // visualRect gives viewport coordinates, the same that contextMenuIDs is given below.
        return view.table()->visualRect(view.sortProxy()->index(index, 1)).center();
    };
    // Row b is selected, so the menu takes the whole selection, "gone" included. Row c is not, so
    // it stands alone.
    EXPECT_EQ(view.contextMenuIDs(centreOf(1)), (IdentifierSet{"a", "b", "gone"}));
    EXPECT_EQ(view.contextMenuIDs(centreOf(2)), (IdentifierSet{"c"}));
    // Three rows do not fill a height of 400, so a point 5 above the bottom edge hits no row.
    EXPECT_EQ(view.contextMenuIDs(QPoint(5, view.table()->viewport()->height() - 5)), IdentifierSet{});
}

TEST_F(ContainerListViewTest, CopiesTheSelectedRowsAsText) {
    const auto state = makeState();
    ContainerListView view(*state);
    view.setRows({ContainerRow{.id = "web",
                               .image = "nginx",
                               .networks = "default",
                               .created = "today",
                               .started = "now",
                               .state = "running",
                               .creatorCommand = ObjectCreatorCommand::docker},
                  modelRow("db")});
    view.show();
    state->setSelectedContainerIDs({"web", "db"});
    // Sent to the table itself, which has to handle the copy.
    QTest::keyClick(view.table(), Qt::Key_C, Qt::ControlModifier);
    // Columns are parted by tabs and rows by a line break, with none after the last. Empty fields
    // keep their tabs: db has no networks, created or started, hence four tabs between busybox and
    // running. The action column is left out.
    EXPECT_EQ(
        QGuiApplication::clipboard()->text(),
        QString::fromUtf8("web\tnginx\tdefault\ttoday\tnow\trunning\tdocker\ndb\tbusybox\t\t\t\trunning\tcontainer"));
}

} // namespace
} // namespace pallinor::test
