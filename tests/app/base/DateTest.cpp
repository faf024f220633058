/*
 * Checks a date type that counts seconds from the start of 2001 and converts to Unix seconds,
 * system_clock time points and UTC text. The table compares three views of the same instant, while
 * the other tests cover round trips, ordering and values outside the clock's range.
 */
#include "app/base/Date.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

using namespace std::chrono;

struct DateCase {
    const char* name;
    Date date;
    double unixSeconds;
    const char* withMilliseconds;
    const char* withoutFraction;
};

class DateTextTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateTextTest, ConvertsAndFormatsInUTC) {
    const DateCase& row = GetParam();
    EXPECT_DOUBLE_EQ(row.date.unixSeconds(), row.unixSeconds);
    EXPECT_EQ(row.date.iso8601(Iso8601Fraction::milliseconds), row.withMilliseconds);
    EXPECT_EQ(row.date.iso8601(Iso8601Fraction::none), row.withoutFraction);
}

// The two epochs lie 978307200 seconds apart, so 758626212.345 since 2001 is 1736933412.345 in
// Unix time. Text is cut, not rounded: 59.9996 prints as 59.999, as rounding would carry into the
// next minute. Before the epoch the cut still goes towards the past, so -0.001 becomes 59.999 of
// the last second of 2000.
INSTANTIATE_TEST_SUITE_P(
    Table, DateTextTest,
    ::testing::Values(
        DateCase{"reference date", Date(), 978307200.0, "2001-01-01T00:00:00.000Z", "2001-01-01T00:00:00Z"},
        DateCase{"unix epoch", Date::fromUnixSeconds(0), 0.0, "1970-01-01T00:00:00.000Z", "1970-01-01T00:00:00Z"},
        DateCase{"service date with milliseconds", Date::sinceReferenceDate(758626212.345), 1736933412.345,
                 "2025-01-15T09:30:12.345Z", "2025-01-15T09:30:12Z"},
        // The double holds .0019999742...: flooring it raw would print .001.
        DateCase{"stored just below its millisecond", Date::sinceReferenceDate(758626212.002), 1736933412.002,
                 "2025-01-15T09:30:12.002Z", "2025-01-15T09:30:12Z"},
        DateCase{"milliseconds floor, not round", Date::sinceReferenceDate(59.9996), 978307259.9996,
                 "2001-01-01T00:00:59.999Z", "2001-01-01T00:00:59Z"},
        DateCase{"before the reference date", Date::sinceReferenceDate(-0.001), 978307199.999,
                 "2000-12-31T23:59:59.999Z", "2000-12-31T23:59:59Z"}),
    test::CaseName());

TEST(DateTest, TimePointsWithMicrosecondsRoundTripExactly) {
    const system_clock::time_point present = sys_days{2025y / January / 15} + 9h + 30min + 12s + 345678us;
    // An instant before 1970 has a negative count in system_clock, where cutting towards zero
    // instead of rounding properly would be off by a microsecond.
    const system_clock::time_point past = sys_days{1969y / July / 20} + 20h + 17min + 40s + 123457us;
    for (const system_clock::time_point instant : {present, past, system_clock::time_point{}}) {
        EXPECT_EQ(Date(instant).timePoint(), instant) << Date(instant).iso8601(Iso8601Fraction::milliseconds);
    }
    // Near this date a double moves in steps of about 119 nanoseconds, so finer parts cannot come
    // back exactly; the test asks only for an error of at most a microsecond.
    const system_clock::time_point withNanoseconds = present + 499ns;
    EXPECT_LE(abs(Date(withNanoseconds).timePoint() - withNanoseconds), 1us);
    EXPECT_DOUBLE_EQ(Date(present).timeIntervalSinceReferenceDate(), 758626212.345678);
}

TEST(DateTest, NowLiesBetweenClockReadingsAndDatesOrder) {
    // The bounds are widened to whole microseconds, floor before and ceil after, because rounding
    // inside Date could otherwise put now just outside two raw readings.
    const Date before(floor<microseconds>(system_clock::now()));
    const Date now = Date::now();
    const Date after(ceil<microseconds>(system_clock::now()));
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_LT(Date::fromUnixSeconds(0), Date());
    EXPECT_EQ(Date::fromUnixSeconds(978307200.5), Date::sinceReferenceDate(0.5));
}

TEST(DateTest, DatesBeyondTheClockClampToItsEnds) {
    // The customary "distant past" and "distant future" sentinels, in the years 0001 and 4001.
    EXPECT_EQ(Date::sinceReferenceDate(63113904000.0).timePoint(), system_clock::time_point::max());
    // Converting such a count to the clock's integer type would overflow, so values out of range
    // must stop at the nearest end. The clock's own minimum must also survive a trip through the
    // double, whose rounding could push it past the end.
    EXPECT_EQ(Date::sinceReferenceDate(-63114076800.0).timePoint(), system_clock::time_point::min());
    EXPECT_EQ(Date(system_clock::time_point::min()).timePoint(), system_clock::time_point::min());
}

} // namespace
} // namespace pallinor
