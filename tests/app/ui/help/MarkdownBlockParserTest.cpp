// The block parser's line rules as one table, the heading anchors, and the inline markup of the block texts.
#include "app/ui/shell/MarkdownBlockParser.h"
#include "app/ui/shell/InlineMarkdown.h"
#include "support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pallinor {
namespace {

using Blocks = std::vector<MarkdownBlock>;
using test::CaseName;

// Checks Markdown handling in two stages: text is first split into blocks, then the text of a
// block is read for inline markup. The short builders make the expected blocks, so a table row
// reads as input beside result, and the parameterized test compares whole block lists by equality.
// The anchor test calls the same builders directly, without the parser. The inline tests start
// from strings as well, and the last one carries the parsed runs on into rich text with highlight
// ranges.
MarkdownBlock H(int level, std::string text) {
    return MarkdownBlock::heading(level, std::move(text));
}
MarkdownBlock P(std::string text) {
    return MarkdownBlock::paragraph(std::move(text));
}
MarkdownBlock U(std::vector<std::string> items) {
    return MarkdownBlock::unorderedList(std::move(items));
}
MarkdownBlock O(std::vector<std::string> items) {
    return MarkdownBlock::orderedList(std::move(items));
}
MarkdownBlock C(std::string text) {
    return MarkdownBlock::code(std::move(text));
}
MarkdownBlock Q(std::string text) {
    return MarkdownBlock::quote(std::move(text));
}

struct ParseCase {
    std::string name;
    std::string text;
    Blocks blocks;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase; without it a failing row would be printed as raw bytes.
void PrintTo(const ParseCase& row, std::ostream* out) {
    *out << row.name;
}

class MarkdownBlockParserTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MarkdownBlockParserTest, ParsesTheLinesIntoBlocks) {
    EXPECT_EQ(MarkdownBlockParser::parse(GetParam().text), GetParam().blocks);
}

// Some rows to trace: "12.  word" loses the number, the full stop and one space, so the second
// space stays in the item. In the CRLF row the carriage return and the line feed each break a
// line, and the empty line between them splits both the paragraphs and the list. U+2028 and U+0085
// break a line once, so their neighbours join with a space, while two U+2029 leave an empty line
// and start a new paragraph.
INSTANTIATE_TEST_SUITE_P(
    Table, MarkdownBlockParserTest,
    ::testing::ValuesIn(std::vector<ParseCase>{
        {"hash_glued_to_a_word_is_text", "#word", {P("#word")}},
        {"seven_hashes_are_text", "####### word", {P("####### word")}},
        {"level_two_heading_trims_its_text", "## Two words   ", {H(2, "Two words")}},
        {"heading_trims_unicode_blanks", "\t### Title\u00A0", {H(3, "Title")}},
        {"lone_hash_is_text", "#", {P("#")}},
        {"numbered_item", "1. word", {O({"word"})}},
        {"numbered_item_keeps_further_spaces", "12.  word", {O({" word"})}},
        {"decimal_fraction_is_text", "1.5 word", {P("1.5 word")}},
        {"leading_full_stop_is_text", ". word", {P(". word")}},
        {"letter_item_is_text", "a. word", {P("a. word")}},
        {"cjk_number_item", "\u4E09. x", {O({"x"})}},
        {"vulgar_fraction_item", "\u00BD. x", {O({"x"})}},
        {"three_markers_one_list", "- a\n* b\n+ c", {U({"a", "b", "c"})}},
        {"bullet_then_number_two_lists", "- a\n1. b", {U({"a"}), O({"b"})}},
        {"text_line_ends_a_list", "- a\ntext", {U({"a"}), P("text")}},
        {"each_quote_line_is_a_block", "> a\n>  b ", {Q("a"), Q("b")}},
        {"lone_quote_mark_is_an_empty_quote", ">", {Q("")}},
        {"three_hyphens_divide",
         "---\n***\n___",
         {MarkdownBlock::divider(), MarkdownBlock::divider(), MarkdownBlock::divider()}},
        {"four_hyphens_are_text", "----", {P("----")}},
        {"spaced_hyphens_are_an_item", "- - -", {U({"- -"})}},
        {"paragraph_lines_join_with_one_space", "a\n  b", {P("a b")}},
        {"empty_line_splits_paragraphs", "a\n\nb", {P("a"), P("b")}},
        {"code_keeps_leading_spaces",
         "```sh\n  indented\n\n# not a heading\n```",
         {C("  indented\n\n# not a heading")}},
        {"fence_on_the_last_line_gives_nothing", "text\n```", {P("text")}},
        {"two_fences_give_empty_code", "```\n```", {C("")}},
        {"unclosed_fence_keeps_its_lines", "```\ncode", {C("code")}},
        {"indented_item_is_an_item", "    - item", {U({"item"})}},
        {"crlf_gives_an_empty_line_after_each", "a\r\nb\r\n- c\r\n- d", {P("a"), P("b"), U({"c"}), U({"d"})}},
        {"unicode_separators_break_lines", "a\u2028b\u2029\u2029c\u0085d", {P("a b"), P("c d")}},
        {"heading_ends_a_paragraph_and_a_list", "a\n# T\n- i\n## U", {P("a"), H(1, "T"), U({"i"}), H(2, "U")}},
        {"empty_text", "", {}},
    }),
    CaseName());

TEST(MarkdownBlockTest, AnchorsKeepLettersMarksNumbersAndHyphens) {
    EXPECT_EQ(H(2, "Getting Started").anchor(), "getting-started");
    // The ampersand is dropped but the spaces on both sides of it each become a hyphen, hence two
    // in a row.
    EXPECT_EQ(H(2, "Ports & Volumes").anchor(), "ports--volumes");
    EXPECT_EQ(H(1, "&!? ...").anchor(), "-");
    // A heading with nothing to keep still has an anchor, the empty string; only the paragraph
    // below gives nullopt.
    EXPECT_EQ(H(1, "&!?").anchor(), "");
    EXPECT_EQ(H(3, "Caf\u00E9 \u00DCber 2").anchor(), "caf\u00E9-\u00FCber-2");
    EXPECT_EQ(P("Getting Started").anchor(), std::nullopt);
}

TEST(InlineMarkdownTest, ReadsEmphasisCodeLinksAndEscapes) {
    // The doubled backslashes are C++ escapes: the parser sees one before each star, which keeps
    // the star as text.
    const InlineText text = parseInlineMarkdown("Press **Run**, *then* `ls -l` in [the form](#running) \\*plain\\*");
    EXPECT_EQ(text.plain(), "Press Run, then ls -l in the form *plain*");
    EXPECT_THAT(text.runs, ::testing::Contains(InlineRun{.text = "Run", .strong = true}));
    EXPECT_THAT(text.runs, ::testing::Contains(InlineRun{.text = "then", .emphasis = true}));
    EXPECT_THAT(text.runs, ::testing::Contains(InlineRun{.text = "ls -l", .code = true}));
    EXPECT_THAT(text.runs, ::testing::Contains(InlineRun{.text = "the form", .link = "#running"}));
}

TEST(InlineMarkdownTest, LeavesUnmatchedMarksAndWordUnderscoresAsText) {
    EXPECT_EQ(parseInlineMarkdown("snake_case_name 2 * 3 `open [x] (y)").plain(),
              "snake_case_name 2 * 3 `open [x] (y)");
}

TEST(InlineMarkdownTest, EscapesEveryCharacterAndCutsHighlightsIntoRuns) {
    const InlineText text = parseInlineMarkdown("<KeyOnly> & **bold**");
    // The ranges are half-open offsets into the plain text "<KeyOnly> & bold", not into the source
    // or the escaped HTML. {2, 5} covers "eyO"; {10, 14} covers "& bo" and crosses into the bold
    // run, so its span is closed and opened again inside the b element.
    const std::string html = inlineRichText(text, {{2, 5}, {10, 14}}, "yellow");
    const std::string mark = "<span style=\"background-color:yellow\">";
    EXPECT_EQ(html,
              "&lt;K" + mark + "eyO</span>nly&gt; " + mark + "&amp; </span><b>" + mark + "bo</span></b><b>ld</b>");
}

} // namespace
} // namespace pallinor
