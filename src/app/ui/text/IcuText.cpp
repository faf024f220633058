/*
 * Converts one code point at a time in both directions, so a character is never split between its
 * units or bytes.
 */
#include "app/ui/text/IcuText.h"

#include "app/base/UnicodeText.h"

#include <unicode/utf16.h>

namespace pallinor::icutext {

std::u16string toUtf16(std::string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (const char32_t point : codePoints(text)) {
        // A point above U+FFFF needs a surrogate pair: U+1F600 becomes D83D DE00.
        if (point > 0xFFFF) {
            result.push_back(static_cast<char16_t>(U16_LEAD(point)));
            result.push_back(static_cast<char16_t>(U16_TRAIL(point)));
        } else {
            result.push_back(static_cast<char16_t>(point));
        }
    }
    return result;
}

std::string toUtf8(std::u16string_view text) {
    std::string result;
    result.reserve(text.size());
    const auto length = static_cast<int32_t>(text.size());
    int32_t index = 0;
    while (index < length) {
        UChar32 point = 0;
        // Advances index past one or two units, and yields an unpaired surrogate as its own value,
        // which the check below catches.
        U16_NEXT(text.data(), index, length, point);
        // ICU never yields a lone surrogate from valid input; one would not encode as UTF-8.
        appendUtf8(result, U_IS_SURROGATE(point) ? U'\uFFFD' : static_cast<char32_t>(point));
    }
    return result;
}

} // namespace pallinor::icutext
