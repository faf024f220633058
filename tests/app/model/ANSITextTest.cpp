/*
 * Feeds strings with terminal escape sequences to ANSIText::parse and compares the lines of styled
 * runs that come back, then checks how ANSIColor resolves to red, green and blue. Each table row
 * becomes its own test: ValuesIn hands the rows to the suite, and the test body reads its row
 * through GetParam. The PrintTo overloads sit in namespace pallinor itself, outside the unnamed
 * namespace, so that GoogleTest finds them by argument-dependent lookup when a comparison fails.
 */
#include "app/model/ANSIText.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "support/CaseName.h"

namespace pallinor {
namespace {

using Line = ANSIText::Line;
using Style = ANSIText::Style;

const Style plain{};

// Only the foreground is named, so the background and the three flags keep their defaults.
Style foreground(int index) {
    return {.foreground = ANSIColor::indexed(index)};
}

} // namespace

// Readable failures: a line prints as its runs, each with the parts of its style that are set.
void PrintTo(const ANSIColor& color, std::ostream* out) {
    // components() resolves an index too, so the word in front tells the two forms apart: index
    // 196 and rgb(255, 0, 0) both print 255,0,0.
    const ANSIColor::RGB c = color.components();
    *out << (std::holds_alternative<ANSIColor::Indexed>(color.value) ? "indexed " : "rgb ") << c.red << ',' << c.green
         << ',' << c.blue;
}

void PrintTo(const ANSIText::Run& run, std::ostream* out) {
    *out << '"' << run.text << '"';
    // Both colours are optional, so each is tested before it is dereferenced; a plain run prints
    // as its quoted text alone.
    if (run.style.foreground) {
        *out << " fg ";
        PrintTo(*run.style.foreground, out);
    }
    if (run.style.background) {
        *out << " bg ";
        PrintTo(*run.style.background, out);
    }
    *out << (run.style.isBold ? " bold" : "") << (run.style.isItalic ? " italic" : "")
         << (run.style.isUnderlined ? " underlined" : "");
}

void PrintTo(const ANSIText::Line& line, std::ostream* out) {
    *out << '[';
    for (const ANSIText::Run& run : line.runs) {
        PrintTo(run, out);
        *out << "; ";
    }
    *out << ']';
}

namespace {

struct ParseCase {
    std::string name;
    std::string input;
    // The count matters too: "a" and a line feed give two lines, the second without runs.
    std::vector<Line> lines;
};

class ANSITextParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ANSITextParseTest, GivesTheStyledLines) {
    EXPECT_EQ(ANSIText::parse(GetParam().input).lines, GetParam().lines);
}

// The nested braces are, from the outside, the lines, one Line, its runs and one Run. Some
// literals are split because a hex escape swallows every hex digit after it, such as the b after
// \x1b. Parameters are taken from left to right: in 4;38;7;1 the unknown mode 7 goes with its 38,
// and the 1 after it still sets bold. A sequence runs on to its final byte even across a line
// feed: after [31 and a line feed, the m of "more" ends it, so "okore" is left on one line.
const std::vector<ParseCase> parseCases{
    {"empty_text_is_one_line_without_runs", "", {Line{}}},
    {"pass_through", "plain text", {{{{"plain text", plain}}}}},
    {"carriage_return_before_line_feed", "a\r\nb", {{{{"a", plain}}}, {{{"b", plain}}}}},
    {"lone_carriage_return_is_dropped", "50%\r60%", {{{{"50%60%", plain}}}}},
    {"trailing_line_feed_opens_an_empty_line", "a\n", {{{{"a", plain}}}, Line{}}},
    {"text_colour_change_and_reset", "\x1b[31mred\x1b[0mx", {{{{"red", foreground(1)}, {"x", plain}}}}},
    {"reset_without_a_number", "\x1b[1mB\x1b[mx", {{{{"B", {.isBold = true}}, {"x", plain}}}}},
    {"style_carries_across_lines", "\x1b[32mA\nB", {{{{"A", foreground(2)}}}, {{{"B", foreground(2)}}}}},
    {"bold_with_256_colour", "\x1b[1;38;5;196mX", {{{{"X", {.foreground = ANSIColor::indexed(196), .isBold = true}}}}}},
    {"rgb_background", "\x1b[48;2;1;2;3mX", {{{{"X", {.background = ANSIColor::rgb(1, 2, 3)}}}}}},
    {"bright_colours",
     "\x1b[91;102mX",
     {{{{"X", {.foreground = ANSIColor::indexed(9), .background = ANSIColor::indexed(10)}}}}}},
    {"attributes_on_and_off",
     "\x1b[1;3;4mA\x1b[22;23;24mB",
     {{{{"A", {.isBold = true, .isItalic = true, .isUnderlined = true}}, {"B", plain}}}}},
    {"default_colours",
     "\x1b[31;41mA\x1b[39mB\x1b[49mC",
     {{{{"A", {.foreground = ANSIColor::indexed(1), .background = ANSIColor::indexed(1)}},
        {"B", {.background = ANSIColor::indexed(1)}},
        {"C", plain}}}}},
    {"rgb_component_out_of_range_changes_nothing", "\x1b[38;2;300;0;0mX", {{{{"X", plain}}}}},
    {"indexed_colour_without_index_changes_nothing", "\x1b[38;5mX", {{{{"X", plain}}}}},
    {"short_rgb_stops_but_keeps_earlier_codes", "\x1b[4;38;2;1;2mX", {{{{"X", {.isUnderlined = true}}}}}},
    {"one_bad_number_voids_the_sequence", "\x1b[1;2.5;4mX", {{{{"X", plain}}}}},
    {"letter_in_the_parameters_is_the_final_byte", "\x1b[1;x;4mX", {{{{";4mX", plain}}}}},
    {"unknown_extended_mode_is_consumed_alone", "\x1b[4;38;7;1mX", {{{{"X", {.isBold = true, .isUnderlined = true}}}}}},
    {"title_ended_by_bell", "\x1b]0;title\x07text", {{{{"text", plain}}}}},
    {"title_ended_by_escape_backslash", "\x1b]0;title\x1b\\text", {{{{"text", plain}}}}},
    {"escape_inside_a_string_control_belongs_to_it",
     "\x1b]0;a\x1b"
     "b\x07text",
     {{{{"text", plain}}}}},
    {"unterminated_string_control_runs_to_the_end", "a\x1bPdata", {{{{"a", plain}}}}},
    {"private_sequence_and_character_set_leave_nothing", "\x1b[?25l\x1b(Bx", {{{{"x", plain}}}}},
    {"several_intermediate_bytes", "\x1b$(Bx", {{{{"x", plain}}}}},
    {"two_character_escape",
     "\x1b"
     "7x\x1b"
     "8",
     {{{{"x", plain}}}}},
    {"sequence_without_final_byte_drops_the_rest", "ok\x1b[31", {{{{"ok", plain}}}}},
    {"control_sequence_spans_a_line_feed", "ok\x1b[31\nmore", {{{{"okore", plain}}}}},
    {"escape_at_the_very_end", "ok\x1b", {{{{"ok", plain}}}}},
    {"introducer_at_the_very_end", "ok\x1b[", {{{{"ok", plain}}}}},
    {"one_character_control_sequence_introducer",
     "\xC2\x9B"
     "31mX",
     {{{{"X", foreground(1)}}}}},
    {"one_character_string_control",
     "\xC2\x9D"
     "0;t\xC2\x9Cx",
     {{{{"x", plain}}}}},
    {"other_c1_controls_are_dropped",
     "a\xC2\x85"
     "b",
     {{{{"ab", plain}}}}},
    {"bell_backspace_and_delete_are_dropped",
     "a\x07\x08\x7f"
     "b",
     {{{{"ab", plain}}}}},
    {"tab_keeps_its_place_in_the_run", "\x1b[1ma\tb", {{{{"a\tb", {.isBold = true}}}}}},
    {"one_style_across_sequences_is_one_run", "a\x1b[0mb\x1b[31m\x1b[39mc", {{{{"abc", plain}}}}},
    {"text_beyond_ascii_keeps_its_style",
     "\xC3\xA9\x1b[1m\xC3\xBC",
     {{{{"\xC3\xA9", plain}, {"\xC3\xBC", {.isBold = true}}}}}},
    {"bytes_that_are_not_utf8_become_replacement_characters",
     "a\xFF"
     "b",
     {{{{"a\xEF\xBF\xBD"
         "b",
         plain}}}}},
};

// The last argument supplies the test names, which GoogleTest requires to be unique in the suite
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ANSITextParseTest, ::testing::ValuesIn(parseCases), test::CaseName());

struct ColorCase {
    std::string name;
    ANSIColor color;
    ANSIColor::RGB components;
};

class ANSIColorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ANSIColorTest, ResolvesThroughTheTable) {
    EXPECT_EQ(GetParam().color.components(), GetParam().components);
}

// From 16 to 231 an index is a three-digit number in base 6, where the digits 0, 1, 2, 3 and 5
// give 0, 95, 135, 175 and 255. So 16 + 36 + 12 + 3 = 67 has the digits 1, 2, 3. From 232 the
// greys rise from 8 by 10 a step, which puts 255 at 8 + 23 * 10 = 238. An index of 300 resolves
// like 255.
const std::vector<ColorCase> colorCases{
    {"named_blue", ANSIColor::indexed(4), {0, 0, 238}},
    {"bright_blue", ANSIColor::indexed(12), {92, 92, 255}},
    {"cube_start", ANSIColor::indexed(16), {0, 0, 0}},
    {"cube_digits", ANSIColor::indexed(16 + 36 * 1 + 6 * 2 + 3), {95, 135, 175}},
    {"cube_red", ANSIColor::indexed(196), {255, 0, 0}},
    {"cube_end", ANSIColor::indexed(231), {255, 255, 255}},
    {"grey_ramp_start", ANSIColor::indexed(232), {8, 8, 8}},
    {"grey_ramp_end", ANSIColor::indexed(255), {238, 238, 238}},
    {"index_above_the_table_is_the_last", ANSIColor::indexed(300), {238, 238, 238}},
    {"rgb_is_its_own_components", ANSIColor::rgb(1, 2, 3), {1, 2, 3}},
};

INSTANTIATE_TEST_SUITE_P(Table, ANSIColorTest, ::testing::ValuesIn(colorCases), test::CaseName());

TEST(ANSITextTest, ColoursAndPlainTextReachTheScreenUnchanged) {
    const ANSIText text = ANSIText::parse("\x1b[31mred\x1b[0m and \x1b[1mbold");
    // Joining the texts of the three runs gives back the line without its sequences.
    EXPECT_EQ(text.lines.at(0).plainText(), "red and bold");
    // Index 1 resolves to 205,0,0; srgb() divides each component by 255 and gives a fully opaque
    // colour.
    EXPECT_EQ(text.lines.at(0).runs.at(0).style.foreground->srgb(), (SRGBColor{205 / 255.0, 0, 0, 1}));
}

} // namespace
} // namespace pallinor
