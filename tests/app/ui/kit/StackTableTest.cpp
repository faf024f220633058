// The stack-drawn table: a new list applied by id keeps the widgets of rows that stay (and the scroll position),
// the header's titles stand over their cells, cells are elided plain text, and a click reports its row.
#include "app/ui/kit/StackTable.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallinor {
namespace {

// All tests share these columns. The 120 of the first one is the bound the long-text test later
// checks against the cell's width, so the two numbers must change together. The last column gives
// no width of its own.
const std::vector<StackTableColumn> columns{{QStringLiteral("Name"), TextStyle::body, 120},
                                            {QStringLiteral("Mode"), TextStyle::body, 100},
                                            {QStringLiteral("Creator"), TextStyle::caption}};

// The id serves three purposes: tableRow("a") yields the cells a, nat and container, and the
// widget's object name row.a, which rowNames reads back to check the order of rows.
StackTableRow tableRow(const std::string& id, const std::string& mode = "nat") {
    return {id, {{id}, {mode}, {"container"}}, "row." + id, "Row " + id};
}

std::vector<StackTableRow> tableRows(const std::vector<std::string>& ids) {
    std::vector<StackTableRow> rows;
    for (const std::string& id : ids) {
        rows.push_back(tableRow(id));
    }
    return rows;
}

// Pointers in shown order, so two snapshots compare equal only if the same widgets stand in the
// same places. A pointer kept from an earlier snapshot dangles once its row has left the list;
// compare it then, but don't follow it.
std::vector<QWidget*> rowWidgets(const StackTable& table) {
    std::vector<QWidget*> widgets;
    for (std::size_t position = 0; position < table.rowCount(); ++position) {
        widgets.push_back(table.rowWidget(position));
    }
    return widgets;
}

std::vector<std::string> rowNames(const StackTable& table) {
    std::vector<std::string> names;
    for (QWidget* widget : rowWidgets(table)) {
        names.push_back(widget->objectName().toStdString());
    }
    return names;
}

// Reads every label below the row in child order, so an extra label in a row would show up here as
// another cell.
std::vector<QString> cellTexts(const QWidget* row) {
    std::vector<QString> texts;
    for (const QLabel* cell : row->findChildren<QLabel*>()) {
        texts.push_back(cell->text());
    }
    return texts;
}

// Delivers what is posted without running an event loop. Deletions go first because removing a
// child can itself post a layout request, which the second call then handles.
void settleLayout() {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

class StackTableTest : public ::testing::Test {
protected:
    StackTableTest() {
        table.resize(700, 300);
        table.show();
        // EXPECT rather than ASSERT, because gtest's fatal assertions return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
    }

    StackTable table{columns, StackTable::Style::framed};
};

TEST_F(StackTableTest, ANewListReusesTheWidgetsOfRowsThatStay) {
    table.setRows(tableRows({"a", "b", "c"}));
    const std::vector<QWidget*> first = rowWidgets(table);
    // Each later list also has three rows, so this total must come out the same as long as removed
    // rows take all their widgets with them.
    const qsizetype widgetsBefore = table.findChildren<QWidget*>().size();

    table.setRows(tableRows({"a", "b", "c"}));
    EXPECT_EQ(rowWidgets(table), first) << "an unchanged list changes nothing";
    EXPECT_EQ(table.findChildren<QWidget*>().size(), widgetsBefore);

    // Order and content change in one step: b moves to position 2 and its mode becomes hostOnly,
    // yet its old widget first[1] must carry the new text.
    std::vector<StackTableRow> moved = tableRows({"c", "a", "b"});
    moved[2] = tableRow("b", "hostOnly");
    table.setRows(moved);
    EXPECT_EQ(rowWidgets(table), (std::vector<QWidget*>{first[2], first[0], first[1]}));
    EXPECT_EQ(cellTexts(first[1]), (std::vector<QString>{"b", "hostOnly", "container"})) << "updated in place";

    table.setRows(tableRows({"a", "d", "b"}));
    // The widget of c may still be a child of the table until its deferred deletion is delivered,
    // so the count below needs this first.
    settleLayout();
    EXPECT_EQ(rowNames(table), (std::vector<std::string>{"row.a", "row.d", "row.b"}));
    EXPECT_EQ(table.rowWidget(0), first[0]);
    EXPECT_EQ(table.rowWidget(2), first[1]);
    EXPECT_EQ(table.findChildren<QWidget*>().size(), widgetsBefore) << "c went, d came";
    EXPECT_TRUE(table.hasDividerBelow(1));
    EXPECT_FALSE(table.hasDividerBelow(2));
}

TEST_F(StackTableTest, ARefreshKeepsTheScrollPositionAndTheSelectionFollowsItsId) {
    std::vector<std::string> ids;
    for (int index = 0; index < 60; ++index) {
        ids.push_back("row" + std::to_string(index));
    }
    table.setRows(tableRows(ids));
    table.setSelectedID("row30");
    settleLayout();
    QScrollBar* bar = table.scrollArea()->verticalScrollBar();
    // Without a range to scroll, the position check further down would hold for any behaviour.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const int position = bar->value();

    // The row taken out lies below rows 30 and 31 and another is added at the end, so there are
    // still 60 rows and positions 30 and 31 keep their ids.
    ids.erase(ids.begin() + 50);
    ids.push_back("row60");
    table.setRows(tableRows(ids));
    settleLayout();
    EXPECT_EQ(bar->value(), position);
    QWidget* selected = table.rowWidget(30);
    EXPECT_EQ(selected->objectName(), "row.row30");

    QSignalSpy pressed(&table, &StackTable::rowPressed);
    QTest::mouseClick(table.rowWidget(31), Qt::LeftButton);
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toString(), "row31");
    EXPECT_EQ(table.selectedID(), "row30") << "the owner decides the selection";
}

TEST_F(StackTableTest, TitlesStandOverTheirCellsAndLongTextsStayInTheirColumn) {
    table.setRows({{"long", {{std::string(200, 'x')}, {"<b>nat</b>"}, {"container"}}, "row.long", "Long"}});
    settleLayout();
    const auto titles = table.header()->findChildren<QLabel*>();
    const auto cells = table.rowWidget(0)->findChildren<QLabel*>();
    ASSERT_EQ(titles.size(), 3);
    ASSERT_EQ(cells.size(), 3);
    // x() is relative to the parent, so this compares offsets within the header with offsets
    // within the row.
    for (qsizetype column = 0; column < titles.size(); ++column) {
        EXPECT_EQ(titles[column]->x(), cells[column]->x()) << column;
    }
    EXPECT_LE(cells[0]->width(), 120);
    EXPECT_EQ(cells[1]->textFormat(), Qt::PlainText);
    EXPECT_EQ(cells[1]->text(), "<b>nat</b>");
}

} // namespace
} // namespace pallinor
