#include "app/base/UnicodeText.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pallinor {
namespace {

const std::string R = "\xEF\xBF\xBD";

struct CountCase {
    const char* name;
    std::string text;
    std::size_t clusters;
};

class GraphemeClusterCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(GraphemeClusterCountTest, CountsWhatAReaderSees) {
    EXPECT_EQ(graphemeClusterCount(GetParam().text), GetParam().clusters);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GraphemeClusterCountTest,
    ::testing::Values(CountCase{"empty", "", 0}, CountCase{"ascii", "name", 4},
                      CountCase{"combining accent", "e\u0301", 1},
                      CountCase{"precomposed and combining", "\u00E9e\u0301", 2},
                      CountCase{"family joined with ZWJ", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},
                      CountCase{"one flag", "\U0001F1EB\U0001F1F7", 1},
                      CountCase{"two flags pair up in order", "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", 2},
                      CountCase{"emoji with skin tone", "\U0001F44D\U0001F3FD", 1}, CountCase{"CR LF", "a\r\nb", 3},
                      CountCase{"hangul syllable from jamo", "\u1100\u1161\u11A8", 1},
                      CountCase{"invalid bytes count as replacements", "a\xFF\xFE", 3}),
    test::CaseName());

struct TrimCase {
    const char* name;
    std::string text;
    std::string blanksTrimmed;
    std::string fullyTrimmed;
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, TrimsBothEndsOnly) {
    EXPECT_EQ(trimmingBlanks(GetParam().text), GetParam().blanksTrimmed);
    EXPECT_EQ(trimmingWhitespaceAndNewlines(GetParam().text), GetParam().fullyTrimmed);
    const std::optional<std::string> setting = trimmedNonEmpty(GetParam().text);
    EXPECT_EQ(setting, GetParam().fullyTrimmed.empty() ? std::nullopt : std::optional(GetParam().fullyTrimmed));
}

TEST(TrimmedNonEmptyTest, AnAbsentSettingStaysAbsent) {
    EXPECT_EQ(trimmedNonEmpty(std::nullopt), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrimTest,
    ::testing::Values(
        TrimCase{"empty", "", "", ""}, TrimCase{"inner blanks stay", "  a b\t", "a b", "a b"},
        TrimCase{"space separators and tab", "\t\u00A0\u1680name\u2003\u3000", "name", "name"},
        TrimCase{"line breaks are not blanks", "\nname \r\n", "\nname \r\n", "name"},
        TrimCase{"unicode line breaks", "\u2028\u0085\v\fname\u2029", "\u2028\u0085\v\fname\u2029", "name"},
        TrimCase{"blank before a line break stops the blank trim", " \n x \n ", "\n x \n", "x"},
        TrimCase{"only white space", " \t\u00A0 ", "", ""},
        TrimCase{"zero-width space is not white space", "\u200Bname\u200B", "\u200Bname\u200B", "\u200Bname\u200B"},
        TrimCase{"invalid bytes are repaired", " \xFFname\xC3 ", R + "name" + R, R + "name" + R}),
    test::CaseName());

struct LowerCase {
    const char* name;
    std::string text;
    std::string expected;
};

class LowercasedTest : public ::testing::TestWithParam<LowerCase> {};

TEST_P(LowercasedTest, MapsEveryCodePoint) {
    EXPECT_EQ(lowercased(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LowercasedTest,
                         ::testing::Values(LowerCase{"ascii", "Web-01 OK", "web-01 ok"},
                                           LowerCase{"latin accents", "\u00C9T\u00C9", "\u00E9t\u00E9"},
                                           LowerCase{"cyrillic", "\u041F\u0420\u0418", "\u043F\u0440\u0438"},
                                           LowerCase{"greek sigma by the simple mapping", "\u03A3\u0391\u03A3",
                                                     "\u03C3\u03B1\u03C3"},
                                           LowerCase{"outside the basic plane", "\U00010400", "\U00010428"},
                                           LowerCase{"dotted capital I keeps one code point", "\u0130", "i"},
                                           LowerCase{"invalid bytes are repaired", "A\xFF", "a" + R}),
                         test::CaseName());

class CanonicalFormTest : public ::testing::TestWithParam<LowerCase> {};

TEST_P(CanonicalFormTest, ComposesCanonicallyEquivalentTexts) {
    EXPECT_EQ(canonicalForm(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CanonicalFormTest,
                         ::testing::Values(LowerCase{"ascii unchanged", "web-01", "web-01"},
                                           LowerCase{"combining acute composes", "e\u0301", "\u00E9"},
                                           LowerCase{"precomposed stays", "\u00E9", "\u00E9"},
                                           LowerCase{"marks reorder canonically", "a\u0323\u0302x", "\u1EADx"},
                                           LowerCase{"compatibility forms are kept", "\uFF11\uFB01", "\uFF11\uFB01"},
                                           LowerCase{"hangul jamo compose", "\u1100\u1161", "\uAC00"},
                                           LowerCase{"invalid bytes are repaired", "e\xFF", "e" + R}),
                         test::CaseName());

} // namespace
} // namespace pallinor
