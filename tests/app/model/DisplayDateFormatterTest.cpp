/*
 * Checks that DisplayDateFormatter::parse turns a date text into the right moment, or into nothing
 * when the text does not fit. Most rows write one and the same instant in different notations, so
 * offset and fraction handling show up as a difference from a single reference value. The
 * remaining rows cover other dates and texts that must be refused.
 */
#include "app/model/DisplayDateFormatter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/CaseName.h"

namespace pallinor {
namespace {

// 2024-05-01T10:20:30Z
constexpr double reference = 1714558830.0;

struct DateCase {
    std::string name;
    std::string text;
    std::optional<double> unixSeconds; // none: the text gives no date
};

class DisplayDateFormatterTest : public ::testing::TestWithParam<DateCase> {};

// Presence is compared first and ends the test on a mismatch, so both optionals may be
// dereferenced inside the if. The tolerance is needed because doubles near 1.7e9 lie about 2.4e-7
// apart and cannot hold nine fraction digits exactly.
TEST_P(DisplayDateFormatterTest, ParsesTheThreeForms) {
    const std::optional<Date> date = DisplayDateFormatter::parse(GetParam().text);
    ASSERT_EQ(date.has_value(), GetParam().unixSeconds.has_value());
    if (date) {
        EXPECT_NEAR(date->unixSeconds(), *GetParam().unixSeconds, 1e-6);
    }
}

// The offset is subtracted to reach UTC: 16:50:30 at +06:30 is 10:20:30. In the form with spaces,
// a zone name of letters or a signed number must follow the offset.
const std::vector<DateCase> dateCases{
    {"internet_time", "2024-05-01T10:20:30Z", reference},
    {"internet_time_with_colon_offset", "2024-05-01T12:20:30+02:00", reference},
    {"internet_time_with_compact_offset", "2024-05-01T05:20:30-0500", reference},
    {"half_second", "2024-05-01T10:20:30.5Z", reference + 0.5},
    {"nine_fraction_digits", "2024-05-01T10:20:30.123456789Z", reference + 0.123456789},
    {"fraction_and_offset", "2024-05-01T16:50:30.25+06:30", reference + 0.25},
    {"date_time_offset_and_zone_name", "2024-05-01 10:20:30 +0000 UTC", reference},
    {"zone_name_other_than_utc", "2024-05-01 12:20:30 +0200 CEST", reference},
    {"zone_without_abbreviation", "2024-05-01 15:50:30 +0530 +0530", reference},
    {"zone_name_as_short_number", "2024-05-01 07:20:30 -0300 -03", reference},
    {"leap_day", "2024-02-29T00:00:00Z", 1709164800.0},
    {"before_1970", "1969-12-31T23:59:59Z", -1.0},
    {"date_alone", "2024-05-01", std::nullopt},
    {"empty", "", std::nullopt},
    {"no_zone", "2024-05-01T10:20:30", std::nullopt},
    {"point_without_digits", "2024-05-01T10:20:30.Z", std::nullopt},
    {"trailing_line_break", "2024-05-01T10:20:30Z\n", std::nullopt},
    {"no_such_day", "2023-02-29T10:20:30Z", std::nullopt},
    {"hour_out_of_range", "2024-05-01T24:00:00Z", std::nullopt},
    {"third_form_without_zone_name", "2024-05-01 10:20:30 +0000", std::nullopt},
    {"third_form_with_zone_name_only", "2024-05-01 10:20:30 UTC", std::nullopt},
    {"zone_name_of_mixed_kinds", "2024-05-01 10:20:30 +0000 U1", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, DisplayDateFormatterTest, ::testing::ValuesIn(dateCases), test::CaseName());

} // namespace
} // namespace pallinor
