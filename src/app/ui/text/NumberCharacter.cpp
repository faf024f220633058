/*
 * Looks up ICU's numeric type for a code point and applies the same test across a text.
 */
#include "app/ui/text/NumberCharacter.h"

#include "app/base/UnicodeText.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace pallinor {

bool isNumberCharacter(char32_t point) {
    return u_getIntPropertyValue(static_cast<UChar32>(point), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool consistsOfNumberCharacters(std::string_view text) {
    const std::u32string points = codePoints(text);
    // all_of is true for an empty range, hence the separate check.
    return !points.empty() && std::all_of(points.begin(), points.end(), isNumberCharacter);
}

} // namespace pallinor
