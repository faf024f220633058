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

} // namespace
} // namespace pallinor
