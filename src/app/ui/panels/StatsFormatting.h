// StatsFormatting: the texts of the Stats page's axis values: CPU time in microseconds ("999µs", "1.0ms",
// "1.00s", in the C locale) and byte counts (the file style). A value that is not finite or lies outside the
// signed 64-bit range gets no text. Pure and thread-safe.
//   formatUsec(1500);                   // "1.5ms"
//   statsValueText(2.5e30, formatUsec);   // std::nullopt
#pragma once

#include <optional>
#include <string>

namespace pallinor {

std::string formatUsec(double microseconds);
std::string formatBytes(double bytes);

// The text of an axis value through `format`, none when the value has no 64-bit whole number.
std::optional<std::string> statsValueText(double value, std::string (*format)(double));

} // namespace pallinor
