/*
 * Divides the magnitude by the base until it fits a unit, formats it with that unit's decimals,
 * trims the zeros and puts the sign back in front. The unsigned form clamps its count and goes
 * through the same path.
 */
#include "app/base/ByteCountText.h"

#include "app/base/DecimalText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace pallinor {

std::string byteCountText(std::int64_t bytes, int base) {
    if (bytes == 0) {
        return "Zero KB";
    }
    const std::string sign = bytes < 0 ? "-" : "";
    // Taken as a double, since negating the lowest 64-bit value would overflow.
    const double magnitude = std::fabs(static_cast<double>(bytes));
    if (magnitude < base) {
        return sign + std::to_string(static_cast<std::int64_t>(magnitude)) + (magnitude == 1 ? " byte" : " bytes");
    }
    struct Unit {
        const char* name;
        int decimals;
    };
    constexpr std::array<Unit, 6> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    double value = magnitude / base;
    std::size_t unit = 0;
    // A value that rounds up to the base is shown in the next unit ("1 MB", not "1000 KB").
    while (unit + 1 < units.size() &&
           std::round(value * std::pow(10, units[unit].decimals)) >= base * std::pow(10, units[unit].decimals)) {
        value /= base;
        ++unit;
    }
    std::string number = fixedDecimalText(value, units[unit].decimals);
    // Only digits after a point may go; a whole "120" must keep its zero.
    if (number.find('.') != std::string::npos) {
        while (number.back() == '0') {
            number.pop_back();
        }
        if (number.back() == '.') {
            number.pop_back();
        }
    }
    return sign + number + " " + units[unit].name;
}

std::string unsignedByteCountText(std::uint64_t bytes) {
    constexpr auto maximum = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return byteCountText(static_cast<std::int64_t>(std::min(bytes, maximum)));
}

} // namespace pallinor
