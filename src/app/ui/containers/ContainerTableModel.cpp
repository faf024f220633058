#include "app/ui/containers/ContainerTableModel.h"

#include "app/ui/kit/AccessibilityIdentifier.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace pallinor {
namespace {

constexpr std::string_view emDash = "\u2014";

// A row's key is its id; a second row of the same id (the other runtime lists it too) gets its number added,
// so each row keeps its identity from one refresh to the next.
std::vector<std::string> rowKeys(const std::vector<ContainerRow>& rows) {
    std::unordered_map<std::string, int> seen;
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const ContainerRow& row : rows) {
        int& count = seen[row.id];
        std::string key = row.id;
        if (count > 0) {
            key.push_back('\0');
            key.append(std::to_string(count));
        }
        ++count;
        keys.push_back(std::move(key));
    }
    return keys;
}

QString text(std::string_view value) {
    return toQString(value);
}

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
    : QAbstractTableModel(parent) {}

void ContainerTableModel::setBusyTest(BusyTest test) {
    isBusy_ = std::move(test);
    refreshActionAvailability();
}

void ContainerTableModel::refreshActionAvailability() {
    if (rows_.empty()) {
        return;
    }
    const int column = static_cast<int>(ContainerTableColumn::action);
    emit dataChanged(index(0, column), index(rowCount() - 1, column), {actionEnabledRole});
}

void ContainerTableModel::setSecondaryTextColor(const QColor& color) {
    secondaryTextColor_ = color;
    if (!rows_.empty()) {
        const int column = static_cast<int>(ContainerTableColumn::creator);
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::ForegroundRole});
    }
}

void ContainerTableModel::apply(std::vector<ContainerRow> rows) {
    const std::vector<std::string> newKeys = rowKeys(rows);
    removeRowsMissingFrom(newKeys);
    const std::unordered_set<std::string> kept(keys_.begin(), keys_.end());

    std::vector<int> changedRows;
    std::size_t position = 0;
    while (position < rows.size()) {
        const int at = static_cast<int>(position);
        if (position < keys_.size() && keys_[position] == newKeys[position]) {
            if (!(rows_[position] == rows[position])) {
                rows_[position] = std::move(rows[position]);
                changedRows.push_back(at);
            }
            ++position;
            continue;
        }
        if (!kept.contains(newKeys[position])) {
            std::size_t end = position;
            while (end < rows.size() && !kept.contains(newKeys[end])) {
                ++end;
            }
            const auto count = static_cast<std::ptrdiff_t>(end - position);
            beginInsertRows({}, at, at + static_cast<int>(count) - 1);
            const auto first = rows.begin() + static_cast<std::ptrdiff_t>(position);
            rows_.insert(rows_.begin() + at, std::make_move_iterator(first), std::make_move_iterator(first + count));
            const auto firstKey = newKeys.begin() + static_cast<std::ptrdiff_t>(position);
            keys_.insert(keys_.begin() + at, firstKey, firstKey + count);
            endInsertRows();
            position = end;
            continue;
        }
        // A kept row that the runtime now lists earlier: move it up to here, then compare it as above.
        const auto found = std::find(keys_.begin() + at + 1, keys_.end(), newKeys[position]);
        const int from = static_cast<int>(found - keys_.begin());
        beginMoveRows({}, from, from, {}, at);
        std::rotate(rows_.begin() + at, rows_.begin() + from, rows_.begin() + from + 1);
        std::rotate(keys_.begin() + at, keys_.begin() + from, keys_.begin() + from + 1);
        endMoveRows();
    }
    emitChangedRuns(changedRows);
}

void ContainerTableModel::removeRowsMissingFrom(const std::vector<std::string>& newKeys) {
    const std::unordered_set<std::string_view> wanted(newKeys.begin(), newKeys.end());
    // From the back, so the positions of the runs still to remove stay valid.
    int end = static_cast<int>(keys_.size());
    while (end > 0) {
        if (wanted.contains(keys_[static_cast<std::size_t>(end - 1)])) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > 0 && !wanted.contains(keys_[static_cast<std::size_t>(first - 1)])) {
            --first;
        }
        beginRemoveRows({}, first, end - 1);
        rows_.erase(rows_.begin() + first, rows_.begin() + end);
        keys_.erase(keys_.begin() + first, keys_.begin() + end);
        endRemoveRows();
        end = first;
    }
}

void ContainerTableModel::emitChangedRuns(const std::vector<int>& changedRows) {
    std::size_t start = 0;
    while (start < changedRows.size()) {
        std::size_t end = start + 1;
        while (end < changedRows.size() && changedRows[end] == changedRows[end - 1] + 1) {
            ++end;
        }
        emit dataChanged(index(changedRows[start], 0), index(changedRows[end - 1], containerTableColumnCount - 1));
        start = end;
    }
}

int ContainerTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ContainerTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : containerTableColumnCount;
}

QVariant ContainerTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ContainerRow& row = rowAt(index.row());
    const auto column = static_cast<ContainerTableColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (column == ContainerTableColumn::creator) {
            return row.creatorCommand ? text(row.creatorSortKey()) : text(emDash);
        }
        return column == ContainerTableColumn::action ? QVariant() : QVariant(text(columnText(row, column)));
    case Qt::ForegroundRole:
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
    case sortKeyRole:
        return column == ContainerTableColumn::creator ? text(row.creatorSortKey()) : text(columnText(row, column));
    case actionSymbolRole:
        return text(row.actionSymbol().value_or(""));
    case actionEnabledRole:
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
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= containerTableColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return text(containerTableColumns.at(static_cast<std::size_t>(section)).title);
}

Qt::ItemFlags ContainerTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace pallinor
