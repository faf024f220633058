#include "app/ui/text/TextMatcher.h"

#include "app/ui/text/SearchFolding.h"

#include <cstdint>
#include <cstring>

namespace pallinor {

TextMatcher::TextMatcher(std::string_view query, std::string locale)
    : locale_(std::move(locale))
    , isTurkic_(usesTurkicCasing(locale_)) {
    if (!query.empty()) {
        foldedQuery_ = foldForSearch(query, {.keepMarks = true, .locale = locale_}).folded;
    }
}

// Full case folding of ASCII is lower-casing, except the capital I in the Turkic languages. Eight bytes at a
// time, since a query's scan of a long log is mostly this loop: in each byte, adding to its low seven bits sets
// the high bit once they reach 'A', and again once they pass 'Z'.
bool TextMatcher::foldAscii(std::string_view line) const {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highBits = 0x80 * ones;
    buffer_.resize(line.size());
    std::uint64_t seen = 0;
    std::size_t i = 0;
    for (; i + 8 <= line.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, line.data() + i, 8);
        seen |= word;
        const std::uint64_t low = word & ~highBits;
        const std::uint64_t capital = (low + (0x80 - 'A') * ones) & ~(low + (0x80 - 'Z' - 1) * ones) & ~word & highBits;
        word |= capital >> 2;
        std::memcpy(buffer_.data() + i, &word, 8);
    }
    for (; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        seen |= byte;
        buffer_[i] = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
    }
    if ((seen & highBits) != 0) {
        return false;
    }
    return !isTurkic_ || line.find('I') == std::string_view::npos;
}

namespace {

// A match begins and ends between the foldings of two shown characters, so "s" does not find half of a
// "\u00DF" and "e" does not find the letter of a decomposed "\u00E9".
bool isCharacterBoundary(const FoldedText& text, std::size_t at) {
    return at == 0 || at >= text.folded.size() || text.shownBegin[at] != text.shownBegin[at - 1];
}

std::size_t findWholeCharacters(const FoldedText& text, const std::string& query, std::size_t from) {
    while (true) {
        const std::size_t found = text.folded.find(query, from);
        if (found == std::string::npos ||
            (isCharacterBoundary(text, found) && isCharacterBoundary(text, found + query.size()))) {
            return found;
        }
        from = found + 1;
    }
}

} // namespace

bool TextMatcher::matches(std::string_view line) const {
    if (isEmpty()) {
        return true;
    }
    if (foldAscii(line)) {
        return buffer_.find(foldedQuery_) != std::string::npos;
    }
    return findWholeCharacters(foldForSearch(line, {.keepMarks = true, .locale = locale_}), foldedQuery_, 0) !=
           std::string::npos;
}

std::vector<std::pair<std::size_t, std::size_t>> TextMatcher::matchRanges(std::string_view line) const {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    if (isEmpty()) {
        return ranges;
    }
    const bool ascii = foldAscii(line);
    const FoldedText folded = ascii ? FoldedText{} : foldForSearch(line, {.keepMarks = true, .locale = locale_});
    std::size_t from = 0;
    while (true) {
        const std::size_t found =
            ascii ? buffer_.find(foldedQuery_, from) : findWholeCharacters(folded, foldedQuery_, from);
        if (found == std::string::npos) {
            return ranges;
        }
        from = found + foldedQuery_.size();
        const auto range = ascii ? std::pair{found, from} : folded.shownRange(found, from);
        ranges.push_back(range);
    }
}

} // namespace pallinor
