// The parser of pasted `export` output: the worked lines of every kind as one table, then what a real bash lists.
#include "app/ui/environments/ExportOutputParser.h"

#include "support/CaseName.h"
#include "support/ShellOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pallinor {
namespace {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// Compares the parser's rows, in order, with expected key and value pairs, first for a table of
// short inputs and then for what bash itself lists. Both ways pass through this conversion, which
// drops the key-only flag and therefore fails the test if a parsed row has it set.
KeyValues keyValues(const std::vector<EnvVarItemData>& variables) {
    KeyValues pairs;
    for (const EnvVarItemData& variable : variables) {
        EXPECT_FALSE(variable.keyOnly) << variable.key;
        pairs.emplace_back(variable.key, variable.value);
    }
    return pairs;
}

// The pasted text may hold several lines. The expected pairs are compared in order, and an empty
// list means that the text gives no row at all.
struct ParserCase {
    std::string name;
    std::string pasted;
    KeyValues expected;
};

class ExportOutputParserTest : public ::testing::TestWithParam<ParserCase> {};

TEST_P(ExportOutputParserTest, FindsTheRowsOfTheLine) {
    EXPECT_EQ(keyValues(parseExportOutput(GetParam().pasted)), GetParam().expected);
}

// Two quote cases are easily confused: a value that is one lone quote becomes empty, while an
// opening quote followed by text but never closed stays in the value.
INSTANTIATE_TEST_SUITE_P(
    WorkedLines, ExportOutputParserTest,
    ::testing::Values(
        ParserCase{"declare_prefix_and_double_quotes", "declare -x HOME=\"/tmp/home\"", {{"HOME", "/tmp/home"}}},
        ParserCase{"export_prefix_and_single_quotes", "export EDITOR='vi'", {{"EDITOR", "vi"}}},
        ParserCase{"plain_line", "PATH=/usr/bin:/bin", {{"PATH", "/usr/bin:/bin"}}},
        ParserCase{"split_at_the_first_equals", "A=1=2", {{"A", "1=2"}}},
        ParserCase{"key_trimmed_value_kept", "   B = two words", {{"B", " two words"}}},
        ParserCase{"unclosed_quote_kept", "export C=\"open", {{"C", "\"open"}}},
        ParserCase{"lone_quote_empty", "D=\"", {{"D", ""}}}, ParserCase{"empty_value", "E=", {{"E", ""}}},
        ParserCase{"empty_key_skipped", "=value", {}},
        ParserCase{"declared_without_value_skipped", "declare -x NOVALUE", {}},
        ParserCase{"comment_skipped", "# X=1", {}},
        ParserCase{"unknown_prefix_stays_in_the_key", "typeset -x F=1", {{"typeset -x F", "1"}}},
        ParserCase{"crlf_leaves_an_empty_line", "G=1\r\nH=2\r\n", {{"G", "1"}, {"H", "2"}}},
        ParserCase{"repeated_key_gives_two_rows", "K=1\nK=2", {{"K", "1"}, {"K", "2"}}},
        // The other line ends of the text services, and the prefixes only with a blank after them.
        ParserCase{"unicode_line_ends",
                   "A=1\u2028B=2\u0085C=3\u2029D=4\vE=5\fF=6",
                   {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}, {"E", "5"}, {"F", "6"}}},
        ParserCase{"export_with_a_tab_is_no_prefix", "export\tX=1", {{"export\tX", "1"}}},
        ParserCase{"mixed_quotes_kept", "M='a\"", {{"M", "'a\""}}}),
    test::CaseName());

TEST(ExportOutputParserRealShellTest, ReadsWhatBashExportsKeepingEscapes) {
    // The environment is emptied first, so the listing holds A, B and what bash adds by itself,
    // whatever machine the test runs on.
    const std::string listing = test::shellOutput("env -i A='x y' B='q\"u' /bin/bash -c export");
    // Pins down bash's own form first, so that a differing shell is told apart from a parser
    // fault. B is q"u, which bash lists with a backslash before the inner quote. The parser
    // removes only the outer quotes, so the backslash stays and the value has four characters.
    ASSERT_THAT(listing, ::testing::HasSubstr("declare -x B=\"q\\\"u\""));
    const KeyValues found = keyValues(parseExportOutput(listing));
    EXPECT_THAT(found, ::testing::Contains(std::pair<std::string, std::string>("A", "x y")));
    EXPECT_THAT(found, ::testing::Contains(std::pair<std::string, std::string>("B", "q\\\"u")));
    // bash lists OLDPWD without a value.
    for (const auto& [key, value] : found) {
        // A line without an equals sign gives no row, so the name must not appear even with an
        // empty value.
        EXPECT_NE(key, "OLDPWD");
    }
}

} // namespace
} // namespace pallinor
