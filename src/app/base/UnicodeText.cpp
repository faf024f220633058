#include "app/base/UnicodeText.h"

#include "app/base/Utf8.h"

#include <utf8proc.h>

#include <vector>

namespace pallinor {

namespace {

// The code points of valid UTF-8 (after repair), in order.
std::vector<utf8proc_int32_t> codePoints(std::string_view valid) {
    std::vector<utf8proc_int32_t> points;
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
        points.push_back(point);
        offset += length;
    }
    return points;
}

std::string encode(const std::vector<utf8proc_int32_t>& points, std::size_t begin, std::size_t end) {
    std::string text;
    text.reserve(end - begin);
    for (std::size_t index = begin; index < end; ++index) {
        utf8proc_uint8_t buffer[4];
        const utf8proc_ssize_t length = utf8proc_encode_char(points[index], buffer);
        text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    }
    return text;
}

bool isSpaceSeparator(utf8proc_int32_t point) {
    return utf8proc_category(point) == UTF8PROC_CATEGORY_ZS;
}

bool isBlank(utf8proc_int32_t point) {
    return point == '\t' || isSpaceSeparator(point);
}

// White_Space is Zs, the line and paragraph separators (the only Zl and Zp code points), and six controls.
bool isWhitespaceOrNewline(utf8proc_int32_t point) {
    if ((point >= 0x09 && point <= 0x0D) || point == 0x85) {
        return true;
    }
    const utf8proc_category_t category = utf8proc_category(point);
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

template<class Predicate>
std::string trimming(std::string_view text, Predicate trimmed) {
    const std::vector<utf8proc_int32_t> points = codePoints(decodeUtf8Lossy(text));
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

std::size_t graphemeClusterCount(std::string_view text) {
    const std::vector<utf8proc_int32_t> points = codePoints(decodeUtf8Lossy(text));
    if (points.empty()) {
        return 0;
    }
    // The state carries what a pair alone cannot show: how many regional indicators and whether an
    // emoji sequence is open before a ZWJ.
    utf8proc_int32_t state = 0;
    std::size_t count = 1;
    for (std::size_t index = 1; index < points.size(); ++index) {
        if (utf8proc_grapheme_break_stateful(points[index - 1], points[index], &state)) {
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

std::string lowercased(std::string_view text) {
    std::vector<utf8proc_int32_t> points = codePoints(decodeUtf8Lossy(text));
    for (utf8proc_int32_t& point : points) {
        point = utf8proc_tolower(point);
    }
    return encode(points, 0, points.size());
}

} // namespace pallinor
