/*
 * Folds text for searching while recording which shown character each folded byte came from.
 * foldForSearch takes one code point at a time through case folding, decomposition and, unless
 * marks are kept, their removal. It then appends the resulting bytes together with their source
 * range. shownRange reads those ranges to turn a match in the folded text back into a range of the
 * shown text.
 */
#include "app/ui/text/SearchFolding.h"

#include "app/base/UnicodeText.h"
#include "app/base/Utf8.h"
#include "app/ui/text/IcuText.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace pallinor {

namespace {

// Compares only the part before the first - or _, so "tr", "tr-TR" and "tr_TR" all count. The
// comparison is case-sensitive.
bool usesTurkicCasing(const std::string& locale) {
    const std::string language = locale.substr(0, locale.find_first_of("-_"));
    return language == "tr" || language == "az";
}

std::u16string folded(const std::u16string& text, uint32_t foldOptions) {
    return icutext::transformed(
        text, [foldOptions](UChar* out, int32_t capacity, const UChar* in, int32_t length, UErrorCode* status) {
            return u_strFoldCase(out, capacity, in, length, foldOptions, status);
        });
}

std::u16string decomposed(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status)) {
        return text;
    }
    return icutext::transformed(
        text, [nfd](UChar* out, int32_t capacity, const UChar* in, int32_t length, UErrorCode* innerStatus) {
            return unorm2_normalize(nfd, in, length, out, capacity, innerStatus);
        });
}

std::u16string withoutMarks(const std::u16string& text) {
    std::u16string result;
    const auto length = static_cast<int32_t>(text.size());
    int32_t index = 0;
    while (index < length) {
        const int32_t start = index;
        UChar32 point = 0;
        U16_NEXT(text.data(), index, length, point);
        if ((U_GET_GC_MASK(point) & U_GC_M_MASK) == 0) {
            // Copies the units from start to index, so a surrogate pair stays whole.
            result.append(text, static_cast<std::size_t>(start), static_cast<std::size_t>(index - start));
        }
    }
    return result;
}

} // namespace

std::pair<std::size_t, std::size_t> FoldedText::shownRange(std::size_t begin, std::size_t end) const {
    // Covers empty ranges and those that begin past the folded text. They map to where the
    // character at begin starts, or to the end of the last mapped character, or to 0 if nothing
    // was mapped.
    if (begin >= end || begin >= folded.size()) {
        const std::size_t at = begin < shownBegin.size() ? shownBegin[begin] : (shownEnd.empty() ? 0 : shownEnd.back());
        return {at, at};
    }
    // Takes the end from the last byte inside the range, as `end` itself is exclusive and may
    // belong to the next character.
    return {shownBegin[begin], shownEnd[std::min(end, folded.size()) - 1]};
}

// Folding character by character keeps the map exact; case folding goes first so that the Turkic capital
// dotted I becomes a plain i before its decomposition could split off the dot.
FoldedText foldForSearch(std::string_view shown, const SearchFoldingOptions& options) {
    const std::string valid = decodeUtf8Lossy(shown);
    const uint32_t foldOptions = usesTurkicCasing(options.locale) ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    FoldedText result;
    std::size_t offset = 0;
    for (const char32_t point : codePoints(valid)) {
        std::string character;
        appendUtf8(character, point);
        std::u16string piece = decomposed(folded(icutext::toUtf16(character), foldOptions));
        if (!options.keepMarks) {
            piece = withoutMarks(piece);
        }
        const std::string bytes = icutext::toUtf8(piece);
        result.folded += bytes;
        result.shownBegin.insert(result.shownBegin.end(), bytes.size(), offset);
        result.shownEnd.insert(result.shownEnd.end(), bytes.size(), offset + character.size());
        // Advances even when the piece came out empty, as for a lone combining mark, so later
        // characters keep their right offsets.
        offset += character.size();
    }
    return result;
}

} // namespace pallinor
