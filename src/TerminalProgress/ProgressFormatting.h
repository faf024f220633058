// ProgressFormatting: the texts of a progress line: durations ("1h 1m 1s"), counts with thousands grouped by ","
// ("12,345"), byte sizes in multiples of 1,024 ("1.5 MB"), transfer speeds ("1.5 MB/s") and the alignment of size
// texts (one decimal for MB, GB and TB; "5.0/10.0 MB" for a pair in one unit). Times are uptime-clock readings in
// nanoseconds. Pure; none of them fails.
//   formattedTime(3661);                                          // "1h 1m 1s"
//   combineSize(adjustFormattedSize(formattedSize(5 << 20)), "10.0 MB");   // "5.0/10.0 MB"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace TerminalProgress {

// Days, hours and minutes appear from the largest non-zero one on; seconds always.
std::string formattedTime(std::int64_t seconds);
std::string formattedNumber(std::int64_t value);
std::string formattedSize(std::int64_t bytes);
// The bytes per second since `start`, "0 B/s" when no time has passed.
std::string formattedSizeSpeed(std::int64_t bytes, std::int64_t startNanoseconds, std::int64_t nowNanoseconds);
std::string adjustFormattedSize(std::string_view text);
std::string combineSize(std::string_view size, std::string_view totalSize);

} // namespace TerminalProgress
