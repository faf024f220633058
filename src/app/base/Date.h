// Date: an instant as the container services write it, seconds since 2001-01-01T00:00:00Z in a double.
// A plain value, thread-safe to copy and read; nothing here fails. The default value is the reference date.
//   const Date created = Date::fromUnixSeconds(1736933412.345);
//   created.timeIntervalSinceReferenceDate();            // 758626212.345
//   created.iso8601(Iso8601Fraction::milliseconds);      // "2025-01-15T09:30:12.345Z"
#pragma once

#include "app/base/Iso8601.h"

#include <chrono>
#include <compare>
#include <string>

namespace pallinor {

class Date {
public:
    // The Unix epoch in seconds since the reference date.
    static constexpr double unixEpoch = -978307200.0;

    constexpr Date() = default;
    explicit Date(std::chrono::system_clock::time_point instant);

    static constexpr Date sinceReferenceDate(double seconds) { return Date(seconds); }
    static constexpr Date fromUnixSeconds(double seconds) { return Date(seconds + unixEpoch); }
    static Date now();

    constexpr double timeIntervalSinceReferenceDate() const { return seconds_; }
    constexpr double unixSeconds() const { return seconds_ - unixEpoch; }

    // Rounded to the nearest microsecond: a double keeps about a tenth of a microsecond for present-day
    // dates, so finer digits are noise and would let a .345 stored as .34499991 print as .344.
    // Dates beyond the clock's range (about 1677 to 2262) clamp to its ends; NaN gives the reference date.
    std::chrono::system_clock::time_point timePoint() const;

    // UTC text with a "Z"; milliseconds are floored, never rounded up into the next second.
    std::string iso8601(Iso8601Fraction fraction) const;

    friend constexpr bool operator==(Date, Date) = default;
    friend constexpr std::partial_ordering operator<=>(Date, Date) = default;

private:
    explicit constexpr Date(double seconds)
        : seconds_(seconds) {}

    double seconds_ = 0.0;
};

} // namespace pallinor
