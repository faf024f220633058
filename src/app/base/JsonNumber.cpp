#include "app/base/JsonNumber.h"

#include <cmath>
#include <limits>

namespace pallinor {

std::optional<std::int64_t> clampedInt64(const Json& value) {
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
    // Unsigned first: nlohmann counts an unsigned number as an integer too, and its signed read would wrap.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number > static_cast<std::uint64_t>(largest) ? largest : static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (!value.is_number_float()) {
        return std::nullopt;
    }
    const double number = std::trunc(value.get<double>());
    if (std::isnan(number)) {
        return 0;
    }
    // 2^63 is exact as a double; every double below it converts without overflow.
    if (number >= 9223372036854775808.0) {
        return largest;
    }
    if (number <= -9223372036854775808.0) {
        return smallest;
    }
    return static_cast<std::int64_t>(number);
}

} // namespace pallinor
