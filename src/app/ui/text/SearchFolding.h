// SearchFolding: the one folding of text for searching, so "Resume" finds "r\u00E9sum\u00E9" and a match in
// the folded text maps back to the characters shown. Each shown character is case-folded in full (Turkic
// dotted and dotless i for the locales "tr" and "az"), canonically decomposed, and its combining marks are
// dropped unless kept. Pure and thread-safe; bytes that are not UTF-8 are repaired first.
//   const FoldedText haystack = foldForSearch("Stra\u00DFe", {});
//   auto found = haystack.folded.find(foldForSearch("SS", {}).folded);   // 4
//   haystack.shownRange(found, found + 2);                               // {4, 6}: the "\u00DF"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pallinor {

struct SearchFoldingOptions {
    bool keepMarks = false;
    // A language code such as "tr"; only the Turkic languages change the folding.
    std::string locale;
};

struct FoldedText {
    std::string folded;
    // For every byte of `folded`, the byte range in the shown text of the character it came from.
    std::vector<std::size_t> shownBegin;
    std::vector<std::size_t> shownEnd;

    // The shown byte range covering the folded bytes [begin, end); an empty range maps to an empty one.
    std::pair<std::size_t, std::size_t> shownRange(std::size_t begin, std::size_t end) const;
};

FoldedText foldForSearch(std::string_view shown, const SearchFoldingOptions& options);

} // namespace pallinor
