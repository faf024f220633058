/*
 * Answers the view's questions about cells and headers from the keyed rows. Cell texts come from
 * registryCellText(), so a column's wording is decided there and not here.
 */
#include "app/ui/images/RegistryTableModel.h"

#include "app/ui/images/RegistryTableColumn.h"
#include "app/ui/kit/AccessibilityIdentifier.h"

namespace pallinor {

RegistryTableModel::RegistryTableModel(QObject* parent)
    : KeyedTableModel<RegistryRow>(parent) {}

// The table is flat: a valid parent is a cell, and cells have no children.
int RegistryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : registryTableColumnCount;
}

QVariant RegistryTableModel::data(const QModelIndex& index, int role) const {
    // Rejects invalid, out-of-range and nested indexes before rowAt() and the column cast rely on
    // them.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const RegistryRow& row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return toQString(registryCellText(row, static_cast<RegistryTableColumn>(index.column())));
    case registryIDRole:
        return toQString(row.id);
    default:
        return {};
    }
}

QVariant RegistryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The range check keeps at() below from throwing on a section outside 0 to 3.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= registryTableColumnCount) {
        return {};
    }
    return toQString(registryTableColumns.at(static_cast<std::size_t>(section)).title);
}

} // namespace pallinor
