/*
 * Orders search hits by a list of columns, the first being the most important. A header click
 * turns the old list into a new one, and searchRowOrdersBefore walks that list until compareBy
 * finds a difference. The functions keep no state; the caller holds the order.
 */
#include "app/ui/docker/DockerSearchSorting.h"

#include "app/model/LocalizedTextOrder.h"

#include <algorithm>
#include <compare>

namespace pallinor {

namespace {

std::weak_ordering compareBy(const DockerSearchRow& left, const DockerSearchRow& right, SearchColumn column) {
    switch (column) {
    case SearchColumn::description:
        return localizedStandardCompare(left.description, right.description);
    case SearchColumn::official:
        return left.officialSortKey() <=> right.officialSortKey();
    case SearchColumn::name:
        return localizedStandardCompare(left.name, right.name);
    case SearchColumn::starCount:
        return left.starCount <=> right.starCount;
    }
    // Reached only by a value outside the enum, which then counts as a tie.
    return std::weak_ordering::equivalent;
}

} // namespace

// False means descending: most stars first.
SearchSortOrder defaultSearchSortOrder() {
    return {{SearchColumn::starCount, false}};
}

// From stars descending, a click on the name gives name ascending, then stars descending; a second
// click only reverses the name.
SearchSortOrder clickedSearchSortOrder(const SearchSortOrder& order, SearchColumn column) {
    if (!order.empty() && order.front().column == column) {
        SearchSortOrder reversed = order;
        reversed.front().ascending = !reversed.front().ascending;
        return reversed;
    }
    SearchSortOrder clicked{{column, true}};
    // Leaves out the clicked column's old entry, so it does not appear twice.
    std::copy_if(order.begin(), order.end(), std::back_inserter(clicked),
                 [column](const SearchSortComparator& comparator) { return comparator.column != column; });
    return clicked;
}

bool searchRowOrdersBefore(const DockerSearchRow& left, const DockerSearchRow& right, const SearchSortOrder& order) {
    for (const SearchSortComparator& comparator : order) {
        const std::weak_ordering outcome = compareBy(left, right, comparator.column);
        if (outcome != 0) {
            return comparator.ascending ? outcome < 0 : outcome > 0;
        }
    }
    // A full tie, or an empty order, puts neither hit first, as a strict ordering requires.
    return false;
}

} // namespace pallinor
