#include "app/base/Date.h"

#include <cmath>
#include <cstdint>

namespace pallinor {

namespace {

using namespace std::chrono;

constexpr auto unixEpochSeconds = static_cast<std::int64_t>(Date::unixEpoch);

const system_clock::time_point referenceDate = system_clock::time_point{} + seconds{-unixEpochSeconds};

} // namespace

Date::Date(system_clock::time_point instant) {
    // Whole seconds and the fraction apart, so the large count never meets the small one in one rounding.
    // Truncating (not flooring) keeps even the clock's earliest instant in range.
    const auto sinceEpoch = instant.time_since_epoch();
    const auto whole = duration_cast<std::chrono::seconds>(sinceEpoch);
    const auto fraction = duration_cast<nanoseconds>(sinceEpoch - whole).count();
    seconds_ = static_cast<double>(whole.count() + unixEpochSeconds) + static_cast<double>(fraction) / 1e9;
}

Date Date::now() {
    return Date(system_clock::now());
}

system_clock::time_point Date::timePoint() const {
    if (std::isnan(seconds_)) {
        return referenceDate;
    }
    const double whole = std::floor(seconds_);
    // Counted from the Unix epoch in whole seconds, so no step of the sum leaves the clock's range; a second
    // of margin at each end leaves room for the fraction.
    const double unixWhole = whole - static_cast<double>(unixEpochSeconds);
    const auto earliest = ceil<std::chrono::seconds>(system_clock::time_point::min()).time_since_epoch().count();
    const auto latest = floor<std::chrono::seconds>(system_clock::time_point::max()).time_since_epoch().count();
    if (unixWhole <= static_cast<double>(earliest + 1)) {
        return system_clock::time_point::min();
    }
    if (unixWhole >= static_cast<double>(latest - 1)) {
        return system_clock::time_point::max();
    }
    const auto micros = std::llround((seconds_ - whole) * 1e6);
    return system_clock::time_point{} + std::chrono::seconds{static_cast<std::int64_t>(unixWhole)} +
           microseconds{micros};
}

std::string Date::iso8601(Iso8601Fraction fraction) const {
    return iso8601UTC(timePoint(), fraction);
}

} // namespace pallinor
