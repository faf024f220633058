// The text functions the option parsers share: the cut that drops or keeps empty pieces, the left trim, and the
// internet date-times that must carry a fraction, written again with a date pattern in the process's time zone.
#include "Services/ContainerAPIService/Client/StringExtensions.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <ctime>

namespace ContainerAPIClient::StringExtensions {
namespace {

using Pieces = std::vector<std::string_view>;

// maxSplits limits the cuts, not the pieces: two cuts give at most three pieces, and the last one
// keeps its separators. When empty pieces are omitted, one that is dropped uses up no cut.
TEST(StringExtensionsTest, SplitDropsEmptyPiecesWhichDoNotCountAsCutsUnlessTheyAreKept) {
    constexpr EmptyPieces omitted = EmptyPieces::omitted;
    constexpr EmptyPieces kept = EmptyPieces::kept;
    struct Row {
        std::string_view text;
        char separator;
        std::size_t maxSplits;
        EmptyPieces empty;
        Pieces pieces;
    };
    // With one cut, "=a=b" drops the empty piece before the first '=' and still cuts between a and
    // b. When empty pieces are kept, "==b" spends its cut on the empty first piece and leaves
    // "=b". Empty text gives no pieces when they are omitted but one empty piece when they are
    // kept.
    const std::vector<Row> rows = {
        {"a,b,,c", ',', unlimitedSplits, omitted, {"a", "b", "c"}},
        {",,", ',', unlimitedSplits, omitted, {}},
        {"", ',', unlimitedSplits, omitted, {}},
        {"nofile=:1024", '=', 1, omitted, {"nofile", ":1024"}},
        {":1024", ':', 1, omitted, {"1024"}},
        {"a=b=c", '=', 2, omitted, {"a", "b", "c"}},
        {"a=b=c=d", '=', 2, omitted, {"a", "b", "c=d"}},
        {"=a=b", '=', 1, omitted, {"a", "b"}},
        {"a==b=c", '=', 1, omitted, {"a", "=b=c"}},
        {"a=b", '=', 0, omitted, {"a=b"}},
        {"key=", '=', 2, omitted, {"key"}},
        {"a,b,,c", ',', unlimitedSplits, kept, {"a", "b", "", "c"}},
        {"net,", ',', unlimitedSplits, kept, {"net", ""}},
        {",,", ',', unlimitedSplits, kept, {"", "", ""}},
        {"", ',', unlimitedSplits, kept, {""}},
        {"a==b=c", '=', 1, kept, {"a", "=b=c"}},
        {"==b", '=', 1, kept, {"", "=b"}},
        {"mtu=", '=', 2, kept, {"mtu", ""}},
        {"a=b", '=', 0, kept, {"a=b"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(split(row.text, row.separator, row.maxSplits, row.empty), row.pieces)
            << row.text << " " << row.maxSplits << (row.empty == kept ? " keeping empty pieces" : "");
    }
}

TEST(StringExtensionsTest, TrimLeftAndAbsolutePaths) {
    // Works in place and on the left end only: "::a:b" keeps its inner colon, "a::" is unchanged,
    // and text made only of the character becomes empty.
    for (const auto& [text, trimmed] :
         std::vector<std::pair<std::string, std::string>>{{"::a:b", "a:b"}, {"a::", "a::"}, {":::", ""}, {"", ""}}) {
        std::string value = text;
        trimLeft(value, ':');
        EXPECT_EQ(value, trimmed) << text;
    }
    EXPECT_TRUE(isAbsolutePath("/"));
    EXPECT_TRUE(isAbsolutePath("/a/b"));
    EXPECT_FALSE(isAbsolutePath("a/b"));
    EXPECT_FALSE(isAbsolutePath(""));
}

TEST(StringExtensionsTest, ReadsOnlyInternetDateTimesWithAFraction) {
    const std::optional<pallinor::Date> date = fromISO8601Date("2025-01-15T09:30:12.345+01:00");
    ASSERT_TRUE(date);
    // The offset is taken off: 09:30:12.345 at +01:00 is 08:30:12.345 UTC.
    EXPECT_DOUBLE_EQ(date->unixSeconds(), 1736929812.345);
    // Refused in turn: no fraction, a point without digits, a space in place of the T, and empty
    // text.
    EXPECT_FALSE(fromISO8601Date("2025-01-15T09:30:12Z"));
    EXPECT_FALSE(fromISO8601Date("2025-01-15T09:30:12.Z"));
    EXPECT_FALSE(fromISO8601Date("2025-01-15 09:30:12.345Z"));
    EXPECT_FALSE(fromISO8601Date(""));
}

class DatePatternTest : public ::testing::Test {
protected:
    void SetUp() override { use("UTC"); }
    void TearDown() override {
        // Ended here rather than by the destructor, because tzset() must read TZ after the test's
        // value is gone; otherwise the C library would keep the test's zone for later tests.
        timezone_.reset();
        tzset();
    }
    void use(const char* zone) {
        ::setenv("TZ", zone, 1);
        // Changing the variable alone is not enough, since the C library may go on using the zone
        // it read earlier.
        tzset();
    }

private:
    std::optional<pallinor::test::ScopedEnvironment> timezone_{std::in_place, "TZ"};
};

TEST_F(DatePatternTest, WritesThePatternsLettersAndQuotedText) {
    const std::string_view text = "2025-03-04T15:06:07.0891Z";
    // Fraction digits are cut, not rounded, and padded with zeros: .0891 gives 089 for SSS and
    // 08900 for SSSSS. Two apostrophes write one, inside quotes or outside. A letter that is not
    // supported, such as an unquoted Z, makes the whole result empty, whereas an empty pattern
    // gives empty text.
    const std::vector<std::pair<std::string_view, std::optional<std::string>>> rows = {
        {"yyyy-MM-dd HH:mm:ss.SSS", "2025-03-04 15:06:07.089"},
        {"yy/M/d h:m:s a", "25/3/4 3:6:7 PM"},
        {"MMM MMMM MMMMM", "Mar March M"},
        {"S SSSSS", "0 08900"},
        {"'T'HH'h' 'o''clock' ''", "T15h o'clock '"},
        {"hh a", "03 PM"},
        {"yyyy-MM-dd'T'HH:mm:ssZ", std::nullopt},
        {"EEEE", std::nullopt},
        {"", ""},
    };
    for (const auto& [pattern, written] : rows) {
        EXPECT_EQ(fromISO8601DateString(text, pattern), written) << pattern;
    }
    EXPECT_EQ(fromISO8601DateString("2025-03-04T00:06:07.5Z", "h a"), "12 AM");
    // The fraction is required of the input even when the pattern does not write it.
    EXPECT_EQ(fromISO8601DateString("2025-03-04T15:06:07Z", "yyyy"), std::nullopt);
    // Years outside the system clock's range (1677 to 2262) are written all the same.
    EXPECT_EQ(fromISO8601DateString("0225-03-04T15:06:07.089Z", "yyyy-MM-dd HH:mm:ss.SSS"), "0225-03-04 15:06:07.089");
    EXPECT_EQ(fromISO8601DateString("9999-12-31T23:59:59.999Z", "y M d S"), "9999 12 31 9");
    // Half a second before the epoch: the seconds must be rounded down to -1 with .5 left over, as
    // rounding towards zero would write 00:00:00.
    EXPECT_EQ(fromISO8601DateString("1969-12-31T23:59:59.5Z", "HH:mm:ss.SS"), "23:59:59.50");
}

TEST_F(DatePatternTest, UsesTheProcesssTimeZone) {
    use("Asia/Tokyo");
    // Tokyo is nine hours ahead of UTC, so 15:06 becomes 00:06 and the date moves on a day as
    // well.
    EXPECT_EQ(fromISO8601DateString("2025-03-04T15:06:07.000Z", "yyyy-MM-dd HH:mm"), "2025-03-05 00:06");
}

} // namespace
} // namespace ContainerAPIClient::StringExtensions
