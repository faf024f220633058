/*
 * Serves a flat vector of entries to Qt views as a table of three columns. setEntries() replaces
 * the vector inside a model reset, and the other methods read it directly, so row n is entry n in
 * the order given.
 */
#include "app/ui/panels/ContainerFileTableModel.h"

#include "app/base/ByteCountText.h"
#include "app/ui/kit/AccessibilityIdentifier.h"

#include <algorithm>
#include <utility>

namespace pallinor {

ContainerFileTableModel::ContainerFileTableModel(QObject* parent)
    : QAbstractTableModel(parent) {}

// The vector has to change between the begin and end calls: the reset makes views drop their
// indexes, which would otherwise point at rows of the old listing.
void ContainerFileTableModel::setEntries(std::vector<ContainerFileEntry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

std::optional<int> ContainerFileTableModel::rowOf(const ContainerFileEntry& entry) const {
    const auto found = std::find(entries_.begin(), entries_.end(), entry);
    if (found == entries_.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - entries_.begin());
}

// A valid parent is a cell, and cells of a table have no children, so it gets 0 rows.
int ContainerFileTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int ContainerFileTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns;
}

QVariant ContainerFileTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ContainerFileEntry& entry = entries_[static_cast<std::size_t>(index.row())];
    // Answered before the column is looked at, so the cells of a row share one identifier:
    // "containerFiles.row./etc/hosts" for the full path "/etc/hosts".
    if (role == accessibilityIdentifierRole) {
        return toQString("containerFiles.row." + entry.fullPath);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
    case nameColumn:
        return toQString(entry.name);
    case typeColumn:
        return toQString(rawValue(entry.kind));
    case sizeColumn:
        return entry.kind == ContainerFileEntry::EntryKind::directory ? QStringLiteral("—")
                                                                      : toQString(byteCountText(entry.sizeBytes));
    default:
        return {};
    }
}

QVariant ContainerFileTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case nameColumn:
        return QStringLiteral("Name");
    case typeColumn:
        return QStringLiteral("Type");
    case sizeColumn:
        return QStringLiteral("Size");
    default:
        return {};
    }
}

} // namespace pallinor
