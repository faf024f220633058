// Iso8601: the one formatter of instants as ISO 8601 text in UTC, for the log and every record that
// writes dates as text. Pure and thread-safe.
//   iso8601UTC(now, Iso8601Fraction::milliseconds)   // "2025-01-15T09:30:12.345Z"
#pragma once

#include <chrono>
#include <string>

namespace pallinor {

enum class Iso8601Fraction { none, milliseconds };

// Years outside 0000-9999 are clamped by the calendar functions of the C library; callers give real instants.
std::string iso8601UTC(std::chrono::system_clock::time_point instant, Iso8601Fraction fraction);

} // namespace pallinor
