#include "app/base/Iso8601.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace pallinor {

std::string iso8601UTC(std::chrono::system_clock::time_point instant, Iso8601Fraction fraction) {
    using namespace std::chrono;
    // Whole seconds floored, so instants before 1970 keep a fraction in 0..999; worked out on the count itself,
    // as a floored second of the clock's earliest instant no longer fits its nanoseconds.
    const auto count = duration_cast<nanoseconds>(instant.time_since_epoch()).count();
    constexpr std::int64_t perSecond = 1'000'000'000;
    std::int64_t remainder = count % perSecond;
    std::time_t whole = count / perSecond;
    if (remainder < 0) {
        remainder += perSecond;
        --whole;
    }
    const auto millis = remainder / 1'000'000;
    std::tm parts{};
    gmtime_r(&whole, &parts);
    char text[96]; // room for any int the format could meet, so the compiler can prove no truncation
    if (fraction == Iso8601Fraction::milliseconds) {
        std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                      parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(millis));
    } else {
        std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                      parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    }
    return text;
}

} // namespace pallinor
