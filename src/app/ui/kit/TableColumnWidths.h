// applyColumnWidths: gives each column of a table its ideal width and keeps it from being resized below its own
// minimum (QHeaderView knows one minimum for all sections). `columns` is a list of records with the fields
// minimumWidth and idealWidth, one per section. Main thread only.
//   applyColumnWidths(table->horizontalHeader(), imageTableColumns);
#pragma once

#include <QHeaderView>

#include <cstddef>
#include <vector>

namespace pallinor {

void applyColumnWidths(QHeaderView* header, std::vector<int> minimumWidths, const std::vector<int>& idealWidths);

template<typename Columns>
void applyColumnWidths(QHeaderView* header, const Columns& columns) {
    std::vector<int> minimums;
    std::vector<int> ideals;
    for (const auto& column : columns) {
        minimums.push_back(column.minimumWidth);
        ideals.push_back(column.idealWidth);
    }
    applyColumnWidths(header, std::move(minimums), ideals);
}

} // namespace pallinor
