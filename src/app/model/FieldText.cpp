/*
 * Trims and lower-cases UTF-8 text one scalar at a time with utf8proc. Both public trims share one
 * template and differ only in the predicate that picks what goes. They return a view into the
 * caller's text, which must outlive it, while lowercased builds a new string.
 */
#include "app/model/FieldText.h"

#include <utf8proc.h>

namespace pallinor {
namespace {

bool isHorizontalWhiteSpace(utf8proc_int32_t c) {
    // Tab is a control character, not a space separator, so the category test alone would miss it.
    return c == U'\t' || utf8proc_category(c) == UTF8PROC_CATEGORY_ZS;
}

// Unicode's White_Space property: the space separators, the line and paragraph separators, tab to carriage
// return, and next line.
bool isWhiteSpaceOrLineBreak(utf8proc_int32_t c) {
    const utf8proc_category_t category = utf8proc_category(c);
    return (c >= 0x09 && c <= 0x0D) || c == 0x85 || category == UTF8PROC_CATEGORY_ZS ||
           category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

const utf8proc_uint8_t* bytes(std::string_view text) {
    return reinterpret_cast<const utf8proc_uint8_t*>(text.data());
}

template<class Predicate>
std::string_view trim(std::string_view text, Predicate isTrimmed) {
    // Leading end: decode forward until a scalar that stays.
    std::size_t start = 0;
    while (start < text.size()) {
        utf8proc_int32_t c = 0;
        const auto length =
            utf8proc_iterate(bytes(text) + start, static_cast<utf8proc_ssize_t>(text.size() - start), &c);
        // A malformed sequence gives a negative length, which ends the trimming and keeps the
        // byte.
        if (length <= 0 || !isTrimmed(c)) {
            break;
        }
        start += static_cast<std::size_t>(length);
    }
    // Trailing end: step back over continuation bytes to the start of each scalar.
    std::size_t end = text.size();
    while (end > start) {
        std::size_t lead = end - 1;
        // For the bytes 61 C2 A0, "a" and a no-break space, lead moves from A0 back to C2, two
        // bytes decode, and end drops from 3 to 1.
        while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) {
            --lead;
        }
        utf8proc_int32_t c = 0;
        const auto length = utf8proc_iterate(bytes(text) + lead, static_cast<utf8proc_ssize_t>(end - lead), &c);
        // The scalar must fill the whole stretch. In "a", blank, stray byte 80, lead stops at the
        // blank, which decodes as one byte of two, so both stay.
        if (length != static_cast<utf8proc_ssize_t>(end - lead) || !isTrimmed(c)) {
            break;
        }
        end = lead;
    }
    return text.substr(start, end - start);
}

} // namespace

std::string_view trimHorizontalWhiteSpace(std::string_view text) {
    return trim(text, isHorizontalWhiteSpace);
}

std::string_view trimWhiteSpaceAndLineBreaks(std::string_view text) {
    return trim(text, isWhiteSpaceOrLineBreak);
}

std::string lowercased(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        utf8proc_int32_t c = 0;
        const auto length = utf8proc_iterate(bytes(text) + at, static_cast<utf8proc_ssize_t>(text.size() - at), &c);
        // Copying one byte and moving on by one keeps the loop advancing past malformed input.
        if (length <= 0) {
            result.push_back(text[at]);
            ++at;
            continue;
        }
        // Four bytes hold the longest UTF-8 sequence. The length may change: the Kelvin sign
        // U+212A takes three bytes, its lower-case "k" one.
        utf8proc_uint8_t encoded[4];
        const auto written = utf8proc_encode_char(utf8proc_tolower(c), encoded);
        result.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(written));
        at += static_cast<std::size_t>(length);
    }
    return result;
}

} // namespace pallinor
