/*
 * Folds the shown text once at construction, then answers both counts and ranges through one
 * shared scan over the folded bytes.
 */
#include "app/ui/shell/FoldedSearchText.h"

#include "app/base/UnicodeText.h"

#include <algorithm>

namespace pallinor {

FoldedSearchText::FoldedSearchText(std::string_view shown)
    : folded_(foldForSearch(shown, {})) {}

std::string FoldedSearchText::foldedQuery(std::string_view query) {
    return foldForSearch(trimmingWhitespaceAndNewlines(query), {}).folded;
}

template<class Visit>
void FoldedSearchText::forEachMatch(const std::string& foldedQuery, Visit visit) const {
    // An empty query would be found at once and then advance by zero bytes, so the loop would
    // never end.
    if (foldedQuery.empty()) {
        return;
    }
    // The search resumes after the whole match: "aa" in "aaaa" is found at 0 and 2, not at 1.
    for (std::size_t at = folded_.folded.find(foldedQuery); at != std::string::npos;
         at = folded_.folded.find(foldedQuery, at + foldedQuery.size())) {
        visit(at, at + foldedQuery.size());
    }
}

std::size_t FoldedSearchText::matchCount(const std::string& foldedQuery) const {
    std::size_t count = 0;
    forEachMatch(foldedQuery, [&count](std::size_t, std::size_t) { ++count; });
    return count;
}

ByteRanges FoldedSearchText::matchRanges(const std::string& foldedQuery) const {
    ByteRanges ranges;
    forEachMatch(foldedQuery, [this, &ranges](std::size_t begin, std::size_t end) {
        const auto shown = folded_.shownRange(begin, end);
        // Separate folded matches can map to overlapping shown ranges: {0, 2} twice becomes one
        // {0, 2}, while {0, 2} and {2, 4} only touch and stay apart. There can thus be fewer
        // ranges than matchCount() reports.
        if (!ranges.empty() && shown.first < ranges.back().second) {
            ranges.back().second = std::max(ranges.back().second, shown.second);
        } else {
            ranges.push_back(shown);
        }
    });
    return ranges;
}

} // namespace pallinor
