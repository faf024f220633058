/*
 * Checks the trimming and lower-casing of field text against literal UTF-8 bytes. One table runs
 * both trimming functions on the same input, so a row shows where they agree and where they part:
 * line breaks go only in the full trimming. Lower-casing is checked on its own below.
 */
#include "app/model/FieldText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/CaseName.h"

namespace pallinor {
namespace {

using test::PrintTo;

struct TrimCase {
    std::string name;
    std::string text;
    std::string horizontal;
    std::string full;
};

class FieldTextTrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(FieldTextTrimTest, TrimsBothEnds) {
    EXPECT_EQ(trimHorizontalWhiteSpace(GetParam().text), GetParam().horizontal);
    EXPECT_EQ(trimWhiteSpaceAndLineBreaks(GetParam().text), GetParam().full);
}

// Some literals are split after an escape because a hex escape takes in the hex digits that follow
// it: unsplit, the d and e of "dev" would become part of \xA0.
const std::vector<TrimCase> trimCases{
    {"blanks_and_tabs", " \tdev\t ", "dev", "dev"},
    {"inner_white_space_stays", " a b ", "a b", "a b"},
    {"line_breaks_only_in_full_trimming", "\r\ndev\n", "\r\ndev\n", "dev"},
    {"unicode_space_separators",
     "\xC2\xA0"
     "dev\xE3\x80\x80",
     "dev", "dev"},
    {"line_separator_is_a_line_break", "dev\xE2\x80\xA8", "dev\xE2\x80\xA8", "dev"},
    {"zero_width_space_is_not_white_space",
     "\xE2\x80\x8B"
     "dev",
     "\xE2\x80\x8B"
     "dev",
     "\xE2\x80\x8B"
     "dev"},
    {"bytes_that_are_not_utf8_stay", " \xFF ", "\xFF", "\xFF"},
    {"white_space_only", " \t\xC2\xA0", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, FieldTextTrimTest, ::testing::ValuesIn(trimCases), test::CaseName());

TEST(FieldTextTest, LowerCasesEveryScalar) {
    // The capital sigma ends its word and still becomes CF 83, not the final form CF 82, so the
    // mapping ignores the neighbouring letters.
    EXPECT_EQ(lowercased("BrIdge \xC3\x84\xCE\xA3"), "bridge \xC3\xA4\xCF\x83");
    EXPECT_EQ(lowercased("a\xFF"
                         "B"),
              "a\xFF"
              "b");
}

} // namespace
} // namespace pallinor
