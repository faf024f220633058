/*
 * Checks consistsOfNumberCharacters, which holds when a text is not empty and every character in
 * it has a Unicode numeric type, a wider group than the decimal digits.
 */
#include "app/ui/text/NumberCharacter.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

struct NumberCase {
    const char* name;
    std::string text;
    bool numeric;
};

class NumberCharacterTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberCharacterTest, ReadsNumericType) {
    EXPECT_EQ(consistsOfNumberCharacters(GetParam().text), GetParam().numeric);
}

// A true result does not mean the text parses as a number, nor the reverse: "1.5" and "-1" fail
// because the point and the sign are not numeric characters. The CJK numerals are letters by
// general category, so a test of category alone would miss them. One wrong character, as in "15x",
// fails the whole text.
INSTANTIATE_TEST_SUITE_P(Table, NumberCharacterTest,
                         ::testing::Values(NumberCase{"ascii digits", "1024", true},
                                           NumberCase{"fullwidth digits", "\uFF11\uFF12", true},
                                           NumberCase{"arabic-indic digits", "\u0661\u0662", true},
                                           NumberCase{"cjk numerals are numeric", "\u4E09\u5341", true},
                                           NumberCase{"vulgar fraction", "\u00BD", true},
                                           NumberCase{"superscript two is a digit", "\u00B2", true},
                                           NumberCase{"roman numeral", "\u2167", true},
                                           NumberCase{"empty is not a number", "", false},
                                           NumberCase{"sign", "-1", false}, NumberCase{"decimal point", "1.5", false},
                                           NumberCase{"letter", "15x", false}, NumberCase{"space", "1 5", false}),
                         test::CaseName());

} // namespace
} // namespace pallinor
