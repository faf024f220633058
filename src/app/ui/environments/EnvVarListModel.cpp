/*
 * Keeps the rows in a vector of shared pointers and presents them to Qt views as a flat list.
 * Lookups go by identifier through position, and changes to the vector stand between the matching
 * begin and end calls, which views rely on to keep their indexes right. Edits inside a row bypass
 * the model, so rowChanged has to follow them.
 */
#include "app/ui/environments/EnvVarListModel.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/SymbolRegistry.h"

#include <algorithm>
#include <utility>

namespace pallinor {

EnvVarListModel::EnvVarListModel(QObject* parent)
    : QAbstractListModel(parent) {}

// The pointers don't own the rows; use them before the list changes.
std::vector<const EnvVarItem*> EnvVarListModel::rowPointers() const {
    std::vector<const EnvVarItem*> pointers;
    pointers.reserve(rows_.size());
    for (const std::shared_ptr<EnvVarItem>& row : rows_) {
        pointers.push_back(row.get());
    }
    return pointers;
}

// The caller shares ownership, so the row stays alive even if it is removed meanwhile.
std::shared_ptr<EnvVarItem> EnvVarListModel::row(const UUID& id) const {
    const std::optional<int> at = position(id);
    return at ? rows_[static_cast<std::size_t>(*at)] : nullptr;
}

std::optional<int> EnvVarListModel::position(const UUID& id) const {
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return row->id() == id; });
    return found == rows_.end() ? std::nullopt : std::optional<int>(static_cast<int>(found - rows_.begin()));
}

// A reset makes views drop their selection and indexes.
void EnvVarListModel::setRows(Rows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void EnvVarListModel::append(std::shared_ptr<EnvVarItem> row) {
    // The size before the insertion is the new row's index: with 3 rows, the new one is row 3.
    const int at = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), at, at);
    rows_.push_back(std::move(row));
    endInsertRows();
}

void EnvVarListModel::remove(const UUID& id) {
    // Searches afresh after each erase because later rows move up: removing a from a, b, a erases
    // row 0, then row 1. The identifier is read again after an erase, so it must not be a
    // reference into a removed row.
    while (const std::optional<int> at = position(id)) {
        beginRemoveRows(QModelIndex(), *at, *at);
        rows_.erase(rows_.begin() + *at);
        endRemoveRows();
    }
}

void EnvVarListModel::rowChanged(const UUID& id) {
    if (const std::optional<int> at = position(id)) {
        const QModelIndex changed = index(*at);
        emit dataChanged(changed, changed);
    }
}

int EnvVarListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant EnvVarListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const EnvVarItem& row = *rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return toQString(row.key());
    case valueLineRole:
        // An empty value still gives a valid QVariant, so its line keeps its space; a key-only row
        // gives an invalid one.
        return row.keyOnly() ? QVariant() : QVariant(toQString(row.value()));
    case keyOnlyRole:
        return row.keyOnly();
    case symbolNameRole:
        return row.keyOnly() ? QVariant(QStringLiteral("key.fill")) : QVariant();
    case accessibilityIdentifierRole:
        return toQString("env.edited.row." + row.key());
    case Qt::AccessibleTextRole:
        return toQString(row.key() + (row.keyOnly() ? ", key only environment variable" : ", environment variable"));
    default:
        return {};
    }
}

} // namespace pallinor
