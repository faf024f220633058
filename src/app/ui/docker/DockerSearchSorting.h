// DockerSearchSorting: the search sheet's sort order: a list of comparators, each a column and a direction, the
// first deciding and each later one ordering only the hits all earlier ones find equal; and what a header click
// makes of it. Texts compare by localizedStandardCompare, the official column by its sort key (1 official, 0 not).
// Pure.
//   SearchSortOrder order = defaultSearchSortOrder();              // stars, descending
//   order = clickedSearchSortOrder(order, SearchColumn::name);     // name ascending, then stars descending
//   std::stable_sort(rows.begin(), rows.end(), [&](auto& a, auto& b) { return searchRowOrdersBefore(a, b, order); });
#pragma once

#include "app/model/DockerSearchRow.h"

#include <vector>

namespace pallinor {

// In the table's column order.
enum class SearchColumn { description, official, name, starCount };

struct SearchSortComparator {
    SearchColumn column;
    bool ascending;

    bool operator==(const SearchSortComparator&) const = default;
};

using SearchSortOrder = std::vector<SearchSortComparator>;

SearchSortOrder defaultSearchSortOrder();
// The clicked column becomes the first comparator, ascending; clicked again while first, it reverses. Earlier
// comparators stay behind it as tie-breakers, each column once.
SearchSortOrder clickedSearchSortOrder(const SearchSortOrder& order, SearchColumn column);
// Strictly before under the order; hits equal under every comparator are not.
bool searchRowOrdersBefore(const DockerSearchRow& left, const DockerSearchRow& right, const SearchSortOrder& order);

} // namespace pallinor
