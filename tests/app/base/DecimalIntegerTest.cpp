/*
 * Checks two strict parsers for decimal text, one signed and one unsigned, which must use the
 * whole text or return nullopt.
 */
#include "app/base/DecimalInteger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace pallinor {
namespace {

// The negative range reaches one further than the positive, so 9223372036854775808 is valid only
// with a minus. The text 18446744073709551616 is 2 to the power 64, which would wrap round to 0 if
// overflow went unnoticed.
TEST(DecimalIntegerTest, ReadsASignAndDigitsWithinSixtyFourBits) {
    const std::pair<std::string_view, std::optional<std::int64_t>> cases[] = {
        {"0", 0},
        {"-5", -5},
        {"+7", 7},
        {"007", 7},
        {"5000000000", 5'000'000'000},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"--5", std::nullopt},
        {"+-5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        // The quotes in the failure message make an empty text or a stray blank visible.
        EXPECT_EQ(parseDecimalInteger(text), value) << '"' << text << '"';
    }
}

// A minus is refused as a character, whatever follows it, so even "-0" gives no value.
TEST(DecimalIntegerTest, ReadsAnUnsignedValueWithAPlusAtMost) {
    const std::pair<std::string_view, std::optional<std::uint64_t>> cases[] = {
        {"0", 0},
        {"+7", 7},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"-0", std::nullopt},
        {"-1", std::nullopt},
        {"+", std::nullopt},
        {"++1", std::nullopt},
        {"+-1", std::nullopt},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1k", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(parseDecimalUnsigned(text), value) << '"' << text << '"';
    }
}

} // namespace
} // namespace pallinor
