/*
 * Checks the pure text functions behind the bar's numbers, together with the validation done when
 * a configuration is built. Mostly tables pair an input with its exact text, chosen around the
 * points where a unit, a separator or a rule changes.
 */
#include "TerminalProgress/ProgressFormatting.h"
#include "TerminalProgress/ProgressConfig.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace TerminalProgress {
namespace {

TEST(ProgressConfigTest, TotalsAtOrBelowZeroAreRefusedTasksThenItemsThenSize) {
    struct Row {
        std::optional<std::int64_t> tasks, items, size;
        std::string failure;
    };
    // The first three rows repair one total at a time, which shows the order of the checks: with
    // all three at zero, only the tasks are reported. An absent total is accepted.
    const std::vector<Row> rows{
        {0, 0, 0, "failed to validate config (totalTasks must be greater than zero)"},
        {1, -1, 0, "failed to validate config (totalItems must be greater than zero)"},
        {1, 1, 0, "failed to validate config (totalSize must be greater than zero)"},
        {std::nullopt, std::nullopt, -5, "failed to validate config (totalSize must be greater than zero)"},
        {1, 1, 1, ""},
        {std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const Row& row : rows) {
        std::string failure;
        try {
            // A refused row throws here and skips the checks below. If it wrongly passed, failure
            // would stay empty and the comparison after the catch would fail.
            const ProgressConfig config({.totalTasks = row.tasks, .totalItems = row.items, .totalSize = row.size});
            EXPECT_EQ(config.initialTotalItems, row.items);
            EXPECT_EQ(config.initialTotalSize, row.size);
            // Stops the test on a null theme, before the next line dereferences it.
            ASSERT_NE(config.theme, nullptr);
            EXPECT_EQ(config.theme->bar(), "\u2588");
        } catch (const ProgressConfig::Error& error) {
            failure = error.what();
            EXPECT_EQ(error.kind(), ProgressConfig::Error::Kind::invalid);
        }
        EXPECT_EQ(failure, row.failure);
    }
}

TEST(ProgressFormattingTest, DurationsShowEveryUnitFromTheLargestOn) {
    // Smaller units are kept even at zero, as in 3600. The last row is 86400 + 3600 + 60 + 1, one
    // of each unit.
    const std::vector<std::pair<std::int64_t, std::string>> rows{
        {0, "0s"},          {59, "59s"},        {60, "1m 0s"},          {3599, "59m 59s"},
        {3600, "1h 0m 0s"}, {3661, "1h 1m 1s"}, {86400, "1d 0h 0m 0s"}, {90061, "1d 1h 1m 1s"},
    };
    for (const auto& [seconds, text] : rows) {
        EXPECT_EQ(formattedTime(seconds), text) << seconds;
    }
}

TEST(ProgressFormattingTest, NumbersGroupThousandsWithCommas) {
    // -100 makes sure the sign is not counted as a digit, which would give "-,100".
    const std::vector<std::pair<std::int64_t, std::string>> rows{
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"}, {-100, "-100"}};
    for (const auto& [value, text] : rows) {
        EXPECT_EQ(formattedNumber(value), text) << value;
    }
}

TEST(ProgressFormattingTest, SizesCountInMultiplesOf1024AndSpeedsPerSecond) {
    EXPECT_EQ(formattedSize(0), "Zero KB");
    EXPECT_EQ(formattedSize(1), "1 byte");
    EXPECT_EQ(formattedSize(1572864), "1.5 MB");
    // The last two arguments are start and end in nanoseconds. Equal times would mean dividing by
    // zero, so the result is a fixed text, different from the one for zero bytes over a real
    // second.
    EXPECT_EQ(formattedSizeSpeed(4096, 7'000'000'000, 7'000'000'000), "0 B/s");
    EXPECT_EQ(formattedSizeSpeed(3 << 20, 0, 2'000'000'000), "1.5 MB/s");
    EXPECT_EQ(formattedSizeSpeed(0, 0, 1'000'000'000), "Zero KB/s");
}

TEST(ProgressFormattingTest, SizeTextsAreAlignedAndPaired) {
    // Whole MB, GB and TB values gain ".0" so the text keeps its width as the number moves; KB,
    // existing fractions and empty text pass through unchanged.
    const std::vector<std::pair<std::string, std::string>> adjusted{
        {"5 MB", "5.0 MB"},   {"5 MB/s", "5.0 MB/s"}, {"2 GB", "2.0 GB"},     {"3 TB", "3.0 TB"},
        {"5.5 MB", "5.5 MB"}, {"12 KB", "12 KB"},     {"Zero KB", "Zero KB"}, {"", ""},
    };
    for (const auto& [text, expected] : adjusted) {
        EXPECT_EQ(adjustFormattedSize(text), expected) << text;
    }
    // A shared unit is written once, after the total; differing units both stay.
    EXPECT_EQ(combineSize("5.0 MB", "10.0 MB"), "5.0/10.0 MB");
    EXPECT_EQ(combineSize("512 KB", "1.5 MB"), "512 KB/1.5 MB");
    EXPECT_EQ(combineSize("1 byte", "Zero KB"), "1 byte/Zero KB");
}

} // namespace
} // namespace TerminalProgress
