// StackTable: a list of rows drawn as stacked widgets, for the resource pages whose tables are stacks rather than
// item views: a header row of column titles, a divider, and a scrolling column of rows with a divider between two
// rows (none after the last). Each row is one widget: a whole-row hit area that a single click selects, and one
// accessibility element whose objectName is the row's identifier, whose accessible name is its label and whose
// value is "Selected" or "Not selected". Cells are one line of plain text (runtime names are never markup), elided
// to the column's maximum width; one column may be unbounded and takes the rest of the row. setRows applies a new
// list by id: rows that went are removed, new ones made, moved ones moved and changed ones updated, so a periodic
// refresh that changes nothing makes no widget and keeps the scroll position. Framed tables are filled with the
// control background, rounded (6) and outlined; plain ones leave that to their page and fill only the header.
// A symbol column shows each cell's symbol, 16 by 16 in its status colour, or a blank of that size. The table shows
// the selection it is given; the page owns it. Main thread only.
//   auto* table = new StackTable({{"Name", TextStyle::body, 120}, {"Creator", TextStyle::caption}},
//                                StackTable::Style::framed, page);
//   connect(table, &StackTable::rowPressed, page, [=](const QString& id) { table->setSelectedID(id.toStdString()); });
#pragma once

#include "app/model/AccessibleTheme.h"
#include "app/ui/kit/TextStyles.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace pallinor {

struct StackTableColumn {
    QString title;
    TextStyle style = TextStyle::body;
    // Absent: the column takes what the bounded ones leave.
    std::optional<int> maximumWidth{};
    bool symbols = false; // cells show their symbol, not their text
};

struct StackTableCell {
    std::string text{};
    bool secondary = false; // drawn in the secondary colour
    std::string symbol{};   // in a symbol column; empty for the blank
    AccessibleStatus symbolStatus = AccessibleStatus::running;

    bool operator==(const StackTableCell&) const = default;
};

struct StackTableRow {
    std::string id;
    std::vector<StackTableCell> cells; // one per column
    std::string accessibilityIdentifier;
    std::string accessibilityLabel;

    bool operator==(const StackTableRow&) const = default;
};

class StackTableRowView;

class StackTable : public QWidget {
    Q_OBJECT

public:
    enum class Style { framed, plain };

    static constexpr int cellSpacing = 12;
    static constexpr int rowInset = 12;
    static constexpr double cornerRadius = 6;

    StackTable(std::vector<StackTableColumn> columns, Style style, QWidget* parent = nullptr);

    void setRows(const std::vector<StackTableRow>& rows);
    void setSelectedID(const std::optional<std::string>& id);
    const std::optional<std::string>& selectedID() const { return selectedID_; }

    // The row widgets in display order (each the row's accessibility element), and whether a divider follows one.
    std::size_t rowCount() const { return views_.size(); }
    QWidget* rowWidget(std::size_t position) const;
    bool hasDividerBelow(std::size_t position) const;
    QWidget* header() const { return header_; }
    QScrollArea* scrollArea() const { return scroll_; }

signals:
    // A single click on the row with this id.
    void rowPressed(const QString& id);
    // A context-menu request on the row with this id, at a point on the screen.
    void rowContextMenuRequested(const QString& id, const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StackTableRowView* makeRowView(const StackTableRow& row);

    std::vector<StackTableColumn> columns_;
    Style style_;
    QWidget* header_;
    QScrollArea* scroll_;
    QVBoxLayout* rowsLayout_;
    std::vector<StackTableRowView*> views_;
    std::optional<std::string> selectedID_;
};

} // namespace pallinor
