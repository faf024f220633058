/*
 * Handles UTF-8 text as Unicode code points with the help of utf8proc. For trimming, case mapping
 * and cluster counting, codePoints repairs and decodes the bytes, the work is done on the
 * resulting array, and encode turns points back into bytes where text is returned. Invalid input
 * therefore comes back repaired even when nothing else changes. canonicalForm repairs its input
 * too, but passes the bytes straight to the library.
 */
#include "app/base/UnicodeText.h"

#include "app/base/Utf8.h"

#include <utf8proc.h>

#include <cstdlib>
#include <string>

namespace pallinor {

namespace {

std::string encode(const std::u32string& points, std::size_t begin, std::size_t end) {
    std::string text;
    // One byte per point is exact for ASCII; other text makes the string grow.
    text.reserve(end - begin);
    for (std::size_t index = begin; index < end; ++index) {
        appendUtf8(text, points[index]);
    }
    return text;
}

bool isSpaceSeparator(char32_t point) {
    return utf8proc_category(static_cast<utf8proc_int32_t>(point)) == UTF8PROC_CATEGORY_ZS;
}

// Tab is named because its category is control, not space separator. Line breaks are not blanks,
// so trimmingBlanks stops at them.
bool isBlank(char32_t point) {
    return point == '\t' || isSpaceSeparator(point);
}

// Moves both ends inward over the points the predicate accepts. The second loop stops at begin, so
// text made only of such points gives an empty string and end never drops below begin.
template<class Predicate>
std::string trimming(std::string_view text, Predicate trimmed) {
    const std::u32string points = codePoints(text);
    std::size_t begin = 0;
    std::size_t end = points.size();
    while (begin < end && trimmed(points[begin])) {
        ++begin;
    }
    while (end > begin && trimmed(points[end - 1])) {
        --end;
    }
    return encode(points, begin, end);
}

} // namespace

// White_Space is Zs, the line and paragraph separators (the only Zl and Zp code points), and six controls.
bool isWhitespaceOrNewline(char32_t point) {
    // These controls are in the control category, so the category test below would miss them.
    if ((point >= 0x09 && point <= 0x0D) || point == 0x85) {
        return true;
    }
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(point));
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

std::u32string codePoints(std::string_view text) {
    const std::string valid = decodeUtf8Lossy(text);
    std::u32string points;
    // Each code point takes at least one byte, so the byte count is an upper bound and the loop
    // never reallocates.
    points.reserve(valid.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(valid.data());
    utf8proc_ssize_t offset = 0;
    const auto size = static_cast<utf8proc_ssize_t>(valid.size());
    while (offset < size) {
        utf8proc_int32_t point = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(bytes + offset, size - offset, &point);
        // Repaired text always decodes; the guard only keeps a library surprise from looping forever.
        if (length <= 0) {
            break;
        }
        points.push_back(static_cast<char32_t>(point));
        offset += length;
    }
    return points;
}

void appendUtf8(std::string& text, char32_t point) {
    // Four bytes is the longest UTF-8 form of a code point. No terminator is written, so the
    // append goes by the returned length.
    utf8proc_uint8_t buffer[4];
    const utf8proc_ssize_t length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(point), buffer);
    text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

std::size_t graphemeClusterCount(std::string_view text) {
    const std::u32string points = codePoints(text);
    if (points.empty()) {
        return 0;
    }
    // The state carries what a pair alone cannot show: how many regional indicators and whether an
    // emoji sequence is open before a ZWJ.
    utf8proc_int32_t state = 0;
    // The first point opens a cluster and each break between neighbours adds one: "e" followed by
    // the combining accent U+0301 has no break and counts as 1.
    std::size_t count = 1;
    for (std::size_t index = 1; index < points.size(); ++index) {
        if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(points[index - 1]),
                                             static_cast<utf8proc_int32_t>(points[index]), &state)) {
            ++count;
        }
    }
    return count;
}

std::string trimmingBlanks(std::string_view text) {
    return trimming(text, isBlank);
}

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    return trimming(text, isWhitespaceOrNewline);
}

std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& value) {
    if (!value) {
        return std::nullopt;
    }
    std::string trimmed = trimmingWhitespaceAndNewlines(*value);
    // Text that is whitespace throughout becomes nothing, just like an absent value, so a caller
    // has one case to test.
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(std::move(trimmed));
}

namespace {

// Each point is replaced by exactly one point, so the count of points stays the same and a case
// form that needs several characters cannot arise.
std::string mappedPointByPoint(std::string_view text, utf8proc_int32_t (*map)(utf8proc_int32_t)) {
    std::u32string points = codePoints(text);
    for (char32_t& point : points) {
        point = static_cast<char32_t>(map(static_cast<utf8proc_int32_t>(point)));
    }
    return encode(points, 0, points.size());
}

} // namespace

std::string lowercased(std::string_view text) {
    return mappedPointByPoint(text, utf8proc_tolower);
}

std::string uppercased(std::string_view text) {
    return mappedPointByPoint(text, utf8proc_toupper);
}

bool isLetter(char32_t point) {
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(point))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
        return true;
    default:
        return false;
    }
}

std::string canonicalForm(std::string_view text) {
    const std::string valid = decodeUtf8Lossy(text);
    utf8proc_uint8_t* composed = nullptr;
    // These options compose the text to NFC: "e" followed by U+0301 becomes the single point
    // U+00E9, so both spellings end up as equal bytes.
    const utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(valid.data()),
                                                 static_cast<utf8proc_ssize_t>(valid.size()), &composed,
                                                 static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    // Repaired text always maps; should the library refuse anyway, the text is its own best form.
    if (length < 0) {
        return valid;
    }
    // utf8proc_map hands over a buffer from malloc, so the text is copied out by length and the
    // buffer released with free.
    std::string result(reinterpret_cast<const char*>(composed), static_cast<std::size_t>(length));
    std::free(composed);
    return result;
}

} // namespace pallinor
