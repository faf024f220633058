/*
 * Checks TextMatcher, which is built from a query and a locale and then asked two things about a
 * line: whether it matches, and which ranges to mark. Each row puts both questions to the same
 * line, so filtering and marking cannot drift apart unnoticed.
 */
#include "app/ui/text/TextMatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/CaseName.h"

namespace pallinor {
namespace {

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

struct MatcherCase {
    const char* name;
    std::string query;
    std::string locale;
    std::string line;
    bool matches;
    Ranges ranges;
};

class TextMatcherTest : public ::testing::TestWithParam<MatcherCase> {};

TEST_P(TextMatcherTest, FiltersAndMarksAlike) {
    const MatcherCase& row = GetParam();
    const TextMatcher matcher(row.query, row.locale);
    EXPECT_EQ(matcher.matches(row.line), row.matches);
    EXPECT_EQ(matcher.matchRanges(row.line), row.ranges);
}

// Ranges are byte offsets into the original line, not the folded one. The search resumes after
// each match, so "aa" in "aaa" gives only 0 to 2. Some literals are split because a hex escape
// would otherwise swallow the following e. In ASCII, @ and [ differ from ` and { by the same bit
// as capitals from small letters, so a fold that set this bit on every byte would wrongly find
// "`{" in "@[".
const MatcherCase matcherCases[] = {
    {"any_case_is_found", "error", "en-US", "Error and ERROR", true, {{0, 5}, {10, 15}}},
    {"matches_do_not_overlap", "aa", "en-US", "aaa", true, {{0, 2}}},
    {"no_match", "warn", "en-US", "error", false, {}},
    {"an_empty_query_keeps_the_line_and_marks_nothing", "", "en-US", "text", true, {}},
    {"dotless_i_finds_capital_i_in_turkish", "\xC4\xB1", "tr", "fIle", true, {{1, 2}}},
    {"dotless_i_does_not_find_capital_i_in_english", "\xC4\xB1", "en-US", "fIle", false, {}},
    {"sharp_s_found_by_ss_covers_the_whole_character",
     "ss",
     "en-US",
     "Stra\xC3\x9F"
     "e",
     true,
     {{4, 6}}},
    {"half_of_a_folding_is_no_match", "s", "en-US", "\xC3\x9F", false, {}},
    {"marks_are_kept", "e", "en-US", "caf\xC3\xA9", false, {}},
    {"a_folded_letter_next_to_its_mark_is_found_whole",
     "\xC3\xA9",
     "en-US",
     "CAF\xC3\x89 caf\xC3\xA9",
     true,
     {{3, 5}, {9, 11}}},
    {"non_ascii_line_maps_back_to_its_bytes", "\xC3\xA9t\xC3\xA9", "en-US", "\xC3\x89T\xC3\x89 x", true, {{0, 5}}},
    // ASCII lines are folded eight bytes at a time; the characters beside the letters keep their case.
    {"neighbours_of_the_letters_are_not_folded", "`{", "en-US", "0123456789 @[ AZ", false, {}},
    {"letters_at_the_ends_of_the_alphabet_are_folded", "@[ az", "en-US", "0123456789 @[ AZ", true, {{11, 16}}},
    {"a_character_past_the_first_eight_bytes_takes_the_full_fold",
     "strasse",
     "en-US",
     "12345678 STRA\xC3\x9F"
     "E",
     true,
     {{9, 16}}},
};

INSTANTIATE_TEST_SUITE_P(Table, TextMatcherTest, ::testing::ValuesIn(matcherCases), test::CaseName());

} // namespace
} // namespace pallinor
