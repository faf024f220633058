#include "app/base/Iso8601.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

using namespace std::chrono;

TEST(Iso8601Test, FormatsUTCWithAndWithoutMilliseconds) {
    const system_clock::time_point instant = sys_days{2025y / January / 15} + 9h + 30min + 12s + 345ms;
    EXPECT_EQ(iso8601UTC(instant, Iso8601Fraction::milliseconds), "2025-01-15T09:30:12.345Z");
    EXPECT_EQ(iso8601UTC(instant, Iso8601Fraction::none), "2025-01-15T09:30:12Z");
    EXPECT_EQ(iso8601UTC(system_clock::time_point{}, Iso8601Fraction::milliseconds), "1970-01-01T00:00:00.000Z");
}

TEST(Iso8601Test, InstantsBeforeTheUnixEpochKeepAPositiveFraction) {
    const system_clock::time_point instant = system_clock::time_point{} - 1ms;
    EXPECT_EQ(iso8601UTC(instant, Iso8601Fraction::milliseconds), "1969-12-31T23:59:59.999Z");
}

// The ends of the clock, where a far date from a record saturates: flooring the earliest instant to whole seconds
// leaves the nanosecond range.
TEST(Iso8601Test, TheClocksEndsAreWrittenWithoutOverflow) {
    EXPECT_EQ(iso8601UTC(system_clock::time_point::min(), Iso8601Fraction::milliseconds), "1677-09-21T00:12:43.145Z");
    EXPECT_EQ(iso8601UTC(system_clock::time_point::max(), Iso8601Fraction::milliseconds), "2262-04-11T23:47:16.854Z");
    EXPECT_EQ(iso8601UTC(system_clock::time_point::min(), Iso8601Fraction::none), "1677-09-21T00:12:43Z");
}

} // namespace
} // namespace pallinor
