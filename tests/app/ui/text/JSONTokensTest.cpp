/*
 * Checks jsonTokens, which finds the coloured parts of a text in one scan, and looksLikeJSON,
 * which judges a text by its two ends. The token rows compare whole vectors, so a missing, extra
 * or reordered token fails as surely as a wrong range.
 */
#include "app/ui/text/JSONTokens.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/CaseName.h"

namespace pallinor {

// GoogleTest finds this through argument-dependent lookup, so it has to stay outside the unnamed
// namespace.
void PrintTo(const JSONToken& token, std::ostream* out) {
    *out << '[' << token.begin << ", " << token.end << ") kind " << static_cast<int>(token.kind);
}

namespace {

using K = JSONTokenKind;

struct TokenCase {
    const char* name;
    std::string text;
    std::vector<JSONToken> tokens;
};

class JSONTokensTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(JSONTokensTest, ColoursInOneScan) {
    EXPECT_EQ(jsonTokens(GetParam().text), GetParam().tokens);
}

// Ranges are half-open byte offsets and include the quotes: the key in {"a": 1 is 1 to 4. In the
// last row the digit U+0663 takes two bytes, so minus, digit, dot and 5 end at 5.
const TokenCase tokenCases[] = {
    {"keys_numbers_words_and_strings",
     R"({"a": 1, "b": [true, null, "x"], "c": -2.5})",
     {{1, 4, K::key},
      {6, 7, K::number},
      {9, 12, K::key},
      {15, 19, K::boolean},
      {21, 25, K::null},
      {27, 30, K::string},
      {33, 36, K::key},
      {38, 42, K::number}}},
    {"a_key_with_a_line_break_before_its_colon", "{\"k\"\n  : \"v\"}", {{1, 4, K::key}, {9, 12, K::string}}},
    {"an_escaped_quote_ends_the_string", R"(["a\"b"])", {{1, 5, K::string}}},
    {"a_word_needs_only_its_first_letters",
     "trueish falsehood nullable",
     {{0, 4, K::boolean}, {8, 13, K::boolean}, {18, 22, K::null}}},
    {"a_minus_ending_the_text_is_not_coloured", "[1, -", {{1, 2, K::number}}},
    {"a_minus_before_no_digit_is_coloured_alone", "-x", {{0, 1, K::number}}},
    {"a_string_ending_the_text_is_a_value", "\"v\"", {{0, 3, K::string}}},
    {"a_lone_quote_is_skipped", "\"12", {{1, 3, K::number}}},
    {"other_scripts_digits_count", "-\xD9\xA3.5", {{0, 5, K::number}}},
};

INSTANTIATE_TEST_SUITE_P(Table, JSONTokensTest, ::testing::ValuesIn(tokenCases), test::CaseName());

// Only the outer brackets count, so a log line that starts with [ and ends with ] passes. A lone {
// has no closing partner and fails.
TEST(JSONTokensTest, LooksLikeJSONByItsTrimmedEnds) {
    EXPECT_TRUE(looksLikeJSON(" \n{\"a\": 1}\n"));
    EXPECT_TRUE(looksLikeJSON("[info] started [ok]"));
    EXPECT_FALSE(looksLikeJSON("  \"a\": 1,\n  \"b\": 2"));
    EXPECT_FALSE(looksLikeJSON("{"));
    EXPECT_FALSE(looksLikeJSON(""));
}

} // namespace
} // namespace pallinor
