/*
 * Answers the table view's questions about container rows: data finds the row by index, then picks
 * the answer by role and column. Rows are stored by the keyed base class. Two inputs lie outside
 * the rows, the busy test and the secondary text colour; a change in either has to be announced
 * with dataChanged, since the rows themselves stay the same.
 */
#include "app/ui/containers/ContainerTableModel.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/CreatorCell.h"

#include <utility>

namespace pallinor {
namespace {

QString text(std::string_view value) {
    return toQString(value);
}

// Returns a reference to avoid a copy, so it is good only as long as the row. The columns without
// a plain text field get the static empty string, which outlives the call where a local one would
// dangle.
const std::string& columnText(const ContainerRow& row, ContainerTableColumn column) {
    static const std::string none;
    switch (column) {
    case ContainerTableColumn::id:
        return row.id;
    case ContainerTableColumn::image:
        return row.image;
    case ContainerTableColumn::networks:
        return row.networks;
    case ContainerTableColumn::created:
        return row.created;
    case ContainerTableColumn::started:
        return row.started;
    case ContainerTableColumn::state:
        return row.state;
    case ContainerTableColumn::action:
    case ContainerTableColumn::creator:
        break;
    }
    return none;
}

} // namespace

ContainerTableModel::ContainerTableModel(QObject* parent)
    : KeyedTableModel(parent) {}

void ContainerTableModel::setBusyTest(BusyTest test) {
    isBusy_ = std::move(test);
    refreshActionAvailability();
}

// Busy states are not stored but asked for in data, so the model cannot tell which rows changed
// and announces the whole Action column for that one role. With no rows the last index would be
// row -1, hence the early return.
void ContainerTableModel::refreshActionAvailability() {
    if (rows().empty()) {
        return;
    }
    const int column = static_cast<int>(ContainerTableColumn::action);
    emit dataChanged(index(0, column), index(rowCount() - 1, column), {actionEnabledRole});
}

void ContainerTableModel::setSecondaryTextColor(const QColor& color) {
    secondaryTextColor_ = color;
    if (!rows().empty()) {
        const int column = static_cast<int>(ContainerTableColumn::creator);
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::ForegroundRole});
    }
}

int ContainerTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : containerTableColumnCount;
}

QVariant ContainerTableModel::data(const QModelIndex& index, int role) const {
    // Turns away invalid indexes, those with a parent, those out of range and those of another
    // model, so rowAt gets a row that exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ContainerRow& row = rowAt(index.row());
    const auto column = static_cast<ContainerTableColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (column == ContainerTableColumn::creator) {
            return creatorCellText(row.creatorCommand);
        }
        return column == ContainerTableColumn::action ? QVariant() : QVariant(text(columnText(row, column)));
    case Qt::ForegroundRole:
        // The colour is for rows without a creator command; the empty answer elsewhere leaves the
        // text colour to the view.
        if (column == ContainerTableColumn::creator && !row.creatorCommand) {
            return secondaryTextColor_;
        }
        return {};
    case Qt::ToolTipRole:
        if (column == ContainerTableColumn::action && row.actionLabel()) {
            return text(*row.actionLabel());
        }
        return {};
    case Qt::AccessibleTextRole:
        if (column == ContainerTableColumn::action) {
            return text(row.actionLabel().value_or("No container action available"));
        }
        return {};
    case containerIDRole:
        return text(row.id);
    // Creator sorts by a key from the row rather than by the cell text shown; the Action column
    // yields an empty key.
    case sortKeyRole:
        return column == ContainerTableColumn::creator ? text(row.creatorSortKey()) : text(columnText(row, column));
    case actionSymbolRole:
        return text(row.actionSymbol().value_or(""));
    case actionEnabledRole:
        // A row without a symbol has nothing to press. The test for a set isBusy_ comes first
        // because calling an empty std::function throws.
        return row.actionSymbol().has_value() && !(isBusy_ && isBusy_(row.id));
    case pallinor::accessibilityIdentifierRole:
        if (column == ContainerTableColumn::action) {
            return text("container.row." + row.id + ".action");
        }
        if (column == ContainerTableColumn::state) {
            return text("container.row." + row.id + ".state");
        }
        return {};
    default:
        return {};
    }
}

QVariant ContainerTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The range test also protects the at() below, which throws when out of range: section 7 is
    // "Creator", section 8 goes to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= containerTableColumnCount) {
        return KeyedTableModel::headerData(section, orientation, role);
    }
    return text(containerTableColumns.at(static_cast<std::size_t>(section)).title);
}

// Flags do not depend on the busy test, so a row stays selectable while its action runs.
Qt::ItemFlags ContainerTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace pallinor
