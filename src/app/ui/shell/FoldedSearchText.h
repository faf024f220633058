// FoldedSearchText: a shown text folded once for searching (case and marks ignored, no locale rules), so each
// query only folds itself and scans. Matches run from the start and never overlap; each maps back to the whole
// shown characters it came from. Pure; thread-safe to read.
//   const FoldedSearchText text("R\u00E9sum\u00E9 and resume");
//   const std::string query = FoldedSearchText::foldedQuery("  RESUME ");   // "resume"
//   text.matchCount(query);     // 2
//   text.matchRanges(query);    // {{0, 8}, {13, 19}}
#pragma once

#include "app/ui/shell/InlineMarkdown.h"
#include "app/ui/text/SearchFolding.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace pallinor {

class FoldedSearchText {
public:
    explicit FoldedSearchText(std::string_view shown);

    // The query without white space and line breaks at its ends, folded; empty when nothing is left.
    static std::string foldedQuery(std::string_view query);

    std::size_t matchCount(const std::string& foldedQuery) const;
    // Sorted, disjoint byte ranges of the shown text; matches within one shown character merge.
    ByteRanges matchRanges(const std::string& foldedQuery) const;

private:
    template<class Visit>
    void forEachMatch(const std::string& foldedQuery, Visit visit) const;

    FoldedText folded_;
};

} // namespace pallinor
