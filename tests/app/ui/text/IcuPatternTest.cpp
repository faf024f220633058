/*
 * Checks the translation of ICU regular expressions into RE2 syntax. Each row first pins the exact
 * text that re2PatternFromICU returns, then builds a TextPattern from it and tries it on whole
 * strings, so a rewrite that is spelled as expected but matches the wrong text also fails.
 */
#include "app/ui/text/IcuPattern.h"

#include "app/base/TextPattern.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <vector>

namespace pallinor {
namespace {

struct PatternCase {
    const char* name;
    std::string icu;
    std::string re2;
    std::vector<std::string> matching;
    std::vector<std::string> failing;
};

class IcuPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(IcuPatternTest, RewritesAndMatchesAsICUWould) {
    const PatternCase& row = GetParam();
    EXPECT_EQ(re2PatternFromICU(row.icu), row.re2);
    const TextPattern pattern(re2PatternFromICU(row.icu));
    for (const std::string& text : row.matching) {
        EXPECT_TRUE(pattern.matchesWhole(text)) << text;
    }
    for (const std::string& text : row.failing) {
        EXPECT_FALSE(pattern.matchesWhole(text)) << text;
    }
}

// RE2's own \d is ASCII only, so it becomes \p{Nd}, which takes fullwidth digits but not the
// fraction U+00BD. Inside a set the class adds no brackets: [\d.]+ becomes [\p{Nd}.]+. An escaped
// backslash is consumed as a pair, or the d after it would be read as a digit class. U+200B is not
// in \p{Z}, so it is no space.
INSTANTIATE_TEST_SUITE_P(
    Table, IcuPatternTest,
    ::testing::Values(
        PatternCase{
            "digit is any decimal digit", "^\\d+$", "^\\p{Nd}+$", {"12", "\uFF11\uFF12", "\u0661"}, {"\u00BD", "a"}},
        PatternCase{"non digit", "\\D", "\\P{Nd}", {"a", "\u00BD"}, {"1", "\uFF11"}},
        PatternCase{"word is unicode",
                    "\\w+",
                    "[\\p{L}\\p{Nl}\\p{M}\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}]+",
                    {"caf\u00E9_1", "e\u0301", "\u540D\u524D"},
                    {"a-b", "a b"}},
        PatternCase{
            "non word", "\\W", "[^\\p{L}\\p{Nl}\\p{M}\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}]", {"-", " "}, {"\u00E9"}},
        PatternCase{"space includes unicode spaces",
                    "a\\sb",
                    "a[\\t-\\r\\x{85}\\p{Z}]b",
                    {"a b", "a\u00A0b", "a\u2028b", "a\nb"},
                    {"ab", "a\u200Bb"}},
        PatternCase{"named group", "(?<port>\\d+)", "(?P<port>\\p{Nd}+)", {"8080"}, {""}},
        PatternCase{"escaped backslash stays", "a\\\\d", "a\\\\d", {"a\\d"}, {"a1"}},
        PatternCase{"digit inside a set", "[\\d.]+", "[\\p{Nd}.]+", {"1.5", "\uFF11."}, {"a"}},
        PatternCase{"other escapes pass", "\\.\\$", "\\.\\$", {".$"}, {"a$"}}),
    test::CaseName());

} // namespace
} // namespace pallinor
