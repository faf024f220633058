#include "app/ui/panels/StatsFormatting.h"

#include "app/base/ByteCountText.h"
#include "app/base/DecimalText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pallinor {

std::string formatUsec(double microseconds) {
    if (microseconds >= 1'000'000) {
        return fixedDecimalText(microseconds / 1'000'000, 2) + "s";
    }
    if (microseconds >= 1000) {
        return fixedDecimalText(microseconds / 1000, 1) + "ms";
    }
    return std::to_string(static_cast<std::int64_t>(microseconds)) + "\u00B5s";
}

std::string formatBytes(double bytes) {
    return byteCountText(static_cast<std::int64_t>(bytes));
}

namespace {

// Microseconds whole, milliseconds with one decimal, seconds with two.
double cpuTimeResolution(double magnitude) {
    return magnitude < 1000 ? 1 : magnitude < 1'000'000 ? 100 : 10'000;
}

// Bytes whole, kilobytes whole, megabytes with one decimal, larger units with two (multiples of 1,000).
double byteCountResolution(double magnitude) {
    if (magnitude < 1000) {
        return 1;
    }
    double unit = 1000;
    int decimals = 0;
    while (magnitude >= unit * 1000 && unit < 1e18) {
        unit *= 1000;
        decimals = std::min(decimals + 1, 2);
    }
    return unit / std::pow(10, decimals);
}

} // namespace

const StatsValueFormat cpuTimeFormat{formatUsec, cpuTimeResolution};
const StatsValueFormat byteCountFormat{formatBytes, byteCountResolution};

std::optional<std::string> statsValueText(double value, std::string (*format)(double)) {
    // 2^63 itself is out of range; every double below it converts exactly toward zero.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= limit || value < -limit) {
        return std::nullopt;
    }
    return format(value);
}

} // namespace pallinor
