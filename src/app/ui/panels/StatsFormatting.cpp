#include "app/ui/panels/StatsFormatting.h"

#include "app/base/ByteCountText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace pallinor {

std::string formatUsec(double microseconds) {
    // snprintf reads the C locale unless the program changed it, which ours never does.
    char text[64];
    if (microseconds >= 1'000'000) {
        std::snprintf(text, sizeof text, "%.2fs", microseconds / 1'000'000);
        return text;
    }
    if (microseconds >= 1000) {
        std::snprintf(text, sizeof text, "%.1fms", microseconds / 1000);
        return text;
    }
    return std::to_string(static_cast<std::int64_t>(microseconds)) + "\u00B5s";
}

std::string formatBytes(double bytes) {
    return byteCountText(static_cast<std::int64_t>(bytes));
}

std::optional<std::string> statsValueText(double value, std::string (*format)(double)) {
    // 2^63 itself is out of range; every double below it converts exactly toward zero.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= limit || value < -limit) {
        return std::nullopt;
    }
    return format(value);
}

} // namespace pallinor
