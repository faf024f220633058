// KeyedTableModel: the rows of a table keyed by their `id`. apply() takes the list of each refresh and announces
// only what changed (removed runs, inserted runs, moved rows, changed runs), never a reset, so the selection, the
// sort and the scroll position of the views over it survive a refresh. The same id twice (both runtimes list it)
// gives two rows, told apart by their order. A screen's model derives from it and adds its columns and data().
// Main thread only; the model owns its rows.
//   class ImageTableModel final : public KeyedTableModel<ImageRow> { ... columnCount(), data() ... };
//   model.apply(state.allImages());
#pragma once

#include <QAbstractTableModel>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pallinor {

// Each id, with the number of its earlier occurrences added from the second one on.
std::vector<std::string> keyedRowKeys(const std::vector<std::string_view>& ids);
// The runs of consecutive numbers in an ascending list, as (first, last) pairs.
std::vector<std::pair<int, int>> consecutiveRuns(const std::vector<int>& ascending);

template<typename Row>
class KeyedTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void apply(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }
    const Row& rowAt(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

private:
    static std::vector<std::string> keysOf(const std::vector<Row>& rows);
    void removeRowsMissingFrom(const std::unordered_set<std::string_view>& wanted);
    void insertRun(std::vector<Row>& rows, const std::vector<std::string>& newKeys, std::size_t first, std::size_t end);
    void moveRow(int from, int to);

    std::vector<Row> rows_;
    std::vector<std::string> keys_; // parallel to rows_
};

template<typename Row>
std::vector<std::string> KeyedTableModel<Row>::keysOf(const std::vector<Row>& rows) {
    std::vector<std::string_view> ids;
    ids.reserve(rows.size());
    for (const Row& row : rows) {
        ids.emplace_back(row.id);
    }
    return keyedRowKeys(ids);
}

template<typename Row>
void KeyedTableModel<Row>::apply(std::vector<Row> rows) {
    const std::vector<std::string> newKeys = keysOf(rows);
    // Views into newKeys, which stays put; keys_ moves its strings as rows come and go.
    const std::unordered_set<std::string_view> wanted(newKeys.begin(), newKeys.end());
    removeRowsMissingFrom(wanted);
    std::unordered_set<std::string_view> kept;
    kept.reserve(keys_.size());
    for (const std::string& key : keys_) {
        kept.insert(*wanted.find(key));
    }

    std::vector<int> changedRows;
    std::size_t position = 0;
    while (position < rows.size()) {
        if (position < keys_.size() && keys_[position] == newKeys[position]) {
            if (!(rows_[position] == rows[position])) {
                rows_[position] = std::move(rows[position]);
                changedRows.push_back(static_cast<int>(position));
            }
            ++position;
            continue;
        }
        if (!kept.contains(newKeys[position])) {
            std::size_t end = position;
            while (end < rows.size() && !kept.contains(newKeys[end])) {
                ++end;
            }
            insertRun(rows, newKeys, position, end);
            position = end;
            continue;
        }
        // A kept row that now comes earlier: move it up to here, then compare it as above.
        const auto found =
            std::find(keys_.begin() + static_cast<std::ptrdiff_t>(position) + 1, keys_.end(), newKeys[position]);
        moveRow(static_cast<int>(found - keys_.begin()), static_cast<int>(position));
    }
    for (const auto& [first, last] : consecutiveRuns(changedRows)) {
        emit this->dataChanged(this->index(first, 0), this->index(last, this->columnCount() - 1));
    }
}

template<typename Row>
void KeyedTableModel<Row>::removeRowsMissingFrom(const std::unordered_set<std::string_view>& wanted) {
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
        this->beginRemoveRows({}, first, end - 1);
        rows_.erase(rows_.begin() + first, rows_.begin() + end);
        keys_.erase(keys_.begin() + first, keys_.begin() + end);
        this->endRemoveRows();
        end = first;
    }
}

template<typename Row>
void KeyedTableModel<Row>::insertRun(std::vector<Row>& rows, const std::vector<std::string>& newKeys, std::size_t first,
                                     std::size_t end) {
    const auto at = static_cast<std::ptrdiff_t>(first);
    const auto count = static_cast<std::ptrdiff_t>(end - first);
    this->beginInsertRows({}, static_cast<int>(at), static_cast<int>(at + count - 1));
    const auto firstRow = rows.begin() + at;
    rows_.insert(rows_.begin() + at, std::make_move_iterator(firstRow), std::make_move_iterator(firstRow + count));
    keys_.insert(keys_.begin() + at, newKeys.begin() + at, newKeys.begin() + at + count);
    this->endInsertRows();
}

template<typename Row>
void KeyedTableModel<Row>::moveRow(int from, int to) {
    this->beginMoveRows({}, from, from, {}, to);
    std::rotate(rows_.begin() + to, rows_.begin() + from, rows_.begin() + from + 1);
    std::rotate(keys_.begin() + to, keys_.begin() + from, keys_.begin() + from + 1);
    this->endMoveRows();
}

} // namespace pallinor
