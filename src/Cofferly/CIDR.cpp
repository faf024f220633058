/*
 * Turns the text after the slash of a CIDR into a number, refusing anything but plain digits.
 */
#include "Cofferly/CIDR.h"

namespace Cofferly {

std::optional<std::uint8_t> parsePrefixLength(std::string_view text, int maxPrefix) {
    // The three-character cap also keeps value at 999 or less, so it cannot overflow.
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value > maxPrefix) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

} // namespace Cofferly
