#include "app/base/DecimalText.h"

#include <charconv>

namespace pallinor {

std::string fixedDecimalText(double value, int decimals) {
    // to_chars reads no locale. 400 characters hold any double in fixed notation with a few decimals.
    char text[400];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return written.ec == std::errc() ? std::string(text, written.ptr) : std::string();
}

} // namespace pallinor
