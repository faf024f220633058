// StatsFormatting: the texts of the Stats page's axis values: CPU time in microseconds ("999µs", "1.0ms",
// "1.00s") and byte counts (the file style), both with a point for decimals whatever the process locale. Each
// format also knows the finest step it names exactly at a magnitude ("2 KB" names 2,000 bytes, not 1,600), so an
// axis puts its labels only where their texts are true. A value that is not finite or lies outside the signed
// 64-bit range gets no text. Pure and thread-safe.
//   formatUsec(1500);                   // "1.5ms"
//   statsValueText(2.5e30, formatUsec);   // std::nullopt
//   byteCountFormat.resolution(1.6e3);  // 1000
#pragma once

#include <optional>
#include <string>

namespace pallinor {

std::string formatUsec(double microseconds);
std::string formatBytes(double bytes);

struct StatsValueFormat {
    std::string (*text)(double value);
    // The finest step (a power of ten) whose multiples up to this magnitude the text names without rounding.
    double (*resolution)(double magnitude);
};

extern const StatsValueFormat cpuTimeFormat;
extern const StatsValueFormat byteCountFormat;

// The text of an axis value through `format`, none when the value has no 64-bit whole number.
std::optional<std::string> statsValueText(double value, std::string (*format)(double));

} // namespace pallinor
