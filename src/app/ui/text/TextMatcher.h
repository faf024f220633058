// TextMatcher: the one case-insensitive search of shown text, for filtering lines and marking matches. Query
// and text are folded alike (full case folding, by the locale's rules for the Turkic dotted and dotless i;
// marks kept, since only case is ignored), and a match maps back to the whole characters shown. Lines of
// ASCII take a fast path that folds the same. One thread at a time (it reuses a buffer).
//   const TextMatcher matcher("error", "en-US");
//   matcher.matches("An ERROR here");       // true
//   matcher.matchRanges("aaa");             // for "aa": {{0, 2}}
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pallinor {

class TextMatcher {
public:
    // `locale` is a language code such as "tr" or "en-US".
    TextMatcher(std::string_view query, std::string locale);

    // An empty query keeps every line and marks nothing.
    bool isEmpty() const { return foldedQuery_.empty(); }
    bool matches(std::string_view line) const;
    // The byte ranges of `line` that match, from the left, each search starting where the last match ended;
    // a range covers whole characters.
    std::vector<std::pair<std::size_t, std::size_t>> matchRanges(std::string_view line) const;

private:
    // Folds an ASCII line into the buffer when the fast path folds it exactly.
    bool foldAscii(std::string_view line) const;

    std::string foldedQuery_;
    std::string locale_;
    bool isTurkic_ = false;
    mutable std::string buffer_;
};

} // namespace pallinor
