/*
 * Checks that a LogDocument fed a growing log gives the same lines and styles as ANSIText gives
 * for the whole text at once. Every extend receives the text from its start, not just the new
 * part, and lines refer to byte offsets in it, so the helpers cut the visible pieces out of the
 * caller's string. Many short random logs and one long one are compared this way. Further tests
 * cover a reset, the counting of terminal columns and plain mode.
 */
#include "app/model/LogDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "support/CaseName.h"

namespace pallinor {
namespace {

// The document's line as the whole-text parser gives it: neighbouring runs of one style joined.
ANSIText::Line styledLine(const LogDocument& document, std::string_view text, std::size_t index) {
    ANSIText::Line line;
    const LogDocument::LineRange range = document.line(index);
    for (const LogDocument::StyleRun& run : range.runs) {
        // The line's begin counts from the start of the text and the run's begin from the start of
        // the line, so the two are added.
        const std::string_view piece = text.substr(range.begin + run.begin, run.length);
        const ANSIText::Style& style = document.style(run.style);
        // A run is one unbroken stretch of bytes, so an escape sequence between equally styled
        // words leaves two runs. The parser gives one there, and without joining them the
        // comparison would fail on equal content.
        if (!line.runs.empty() && line.runs.back().style == style) {
            line.runs.back().text.append(piece);
        } else {
            line.runs.push_back({std::string(piece), style});
        }
    }
    return line;
}

std::vector<ANSIText::Line> documentLines(const LogDocument& document, std::string_view text) {
    std::vector<ANSIText::Line> lines;
    for (std::size_t i = 0; i < document.lineCount(); ++i) {
        lines.push_back(styledLine(document, text, i));
    }
    return lines;
}

// Pieces a log holds, escape sequences of every kind among them, each of them ended.
constexpr std::array pieces{"plain words",
                            "\t",
                            "\n",
                            "\n\n",
                            "\xE4\xB8\xAD\xE6\x96\x87",
                            "e\xCC\x81",
                            "\r",
                            "\x07",
                            "\x1b[31m",
                            "\x1b[1;4;38;5;208m",
                            "\x1b[38;2;10;20;30;48;5;17m",
                            "\x1b[0m",
                            "\x1b[m",
                            "\x1b[22;39m",
                            "\x1b[2K",
                            "\x1b]0;title\x07",
                            "\x1b]8;;http://x\x1b\\",
                            "\x1bP data \xC2\x9C",
                            "\xC2\x9D osc \x07",
                            "\xC2\x9B"
                            "32m",
                            "\x1b(B",
                            "\x1b=",
                            "\x1b[3",
                            "8;5;99m",
                            "\x1b",
                            "[4m"};

// Strings zero to 60 random pieces together. Halves such as "\x1b[3" and "8;5;99m" are drawn
// separately, so they may meet and form one sequence or run into something else; no pieces at all
// gives the empty log.
std::string randomLog(std::mt19937& random) {
    std::string text;
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    const int count = std::uniform_int_distribution<int>(0, 60)(random);
    for (int i = 0; i < count; ++i) {
        text += pieces[pick(random)];
    }
    return text;
}

} // namespace

// Fed in random cuts (inside sequences and characters too), the document reads what the whole text reads.
TEST(LogDocumentTest, ReadingInPiecesGivesTheLinesOfTheWholeText) {
    // The fixed seed repeats the same logs from run to run, so the round number in a failure
    // message leads back to the failing text.
    std::mt19937 random(20261216);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = randomLog(random);
        std::vector<std::size_t> cuts(std::uniform_int_distribution<std::size_t>(0, 6)(random));
        for (std::size_t& cut : cuts) {
            // A cut may be 0, the full length or equal to another cut, so extend also meets an
            // empty text and one that has not grown.
            cut = std::uniform_int_distribution<std::size_t>(0, text.size())(random);
        }
        // In ascending order each call gets a text that continues the one before it.
        std::sort(cuts.begin(), cuts.end());
        LogDocument document;
        for (const std::size_t cut : cuts) {
            document.extend(std::string_view(text).substr(0, cut));
        }
        document.extend(text);
        ASSERT_EQ(documentLines(document, text), ANSIText::parse(text).lines) << "round " << round;
    }
}

// A long log crosses the index's blocks and codes numbers of several bytes: hundreds of styles, runs longer than
// 127 and than 16,384 bytes, long gaps of escape sequences; read in slices cut anywhere, as the log view reads.
TEST(LogDocumentTest, ALongLogReadInSlicesKeepsEveryLineAndRun) {
    std::mt19937 random(20261217);
    std::string text;
    for (int line = 0; line < 30'000; ++line) {
        const int colour = std::uniform_int_distribution<int>(0, 255)(random);
        // 256 colours, with bold on every third line, give up to 512 different styles.
        text += "\x1b[" + std::string(line % 3 == 0 ? "1;" : "") + "38;5;" + std::to_string(colour) + "m";
        text += std::to_string(line);
        // Every fifth line shows 200 letters in the default style. The others hide 150 letters in
        // a title sequence, which makes a long gap between two visible runs.
        text +=
            line % 5 == 0 ? "\x1b[0m" + std::string(200, 'w') : "\x1b[0m \x1b]0;" + std::string(150, 't') + "\x07 ok";
        // 12,345 is divisible by five, so its 200 letters and these 20,000 share one style and
        // form a run of 20,200 bytes, beyond the 16,384 mark.
        if (line == 12'345) {
            text += std::string(20'000, 'x');
        }
        text += '\n';
    }
    LogDocument document;
    for (std::size_t cut = 0; cut < text.size();) {
        // A step of at least one byte ends the loop, and the cap at the text's size makes the last
        // extend see all of it.
        cut = std::min(text.size(), cut + std::uniform_int_distribution<std::size_t>(1, 300'000)(random));
        document.extend(std::string_view(text).substr(0, cut));
    }
    // The 30,000 line feeds end that many lines, and the empty line after the last one counts too.
    ASSERT_EQ(document.lineCount(), 30'001u);
    EXPECT_EQ(documentLines(document, text), ANSIText::parse(text).lines);
    // Five digits, 200 and 20,000 letters; the escape sequences add no columns.
    EXPECT_EQ(document.line(12'345).columns, 5u + 200 + 20'000);
}

TEST(LogDocumentTest, AResetReadsAReplacedTextFromItsStart) {
    LogDocument document;
    // The text stops with red still on and a line unfinished. Neither may carry over into the text
    // read after the reset.
    document.extend("\x1b[31mold\nlines");
    document.reset();
    const std::string text = "new";
    document.extend(text);
    ASSERT_EQ(document.lineCount(), 1u);
    EXPECT_EQ(documentLines(document, text), ANSIText::parse(text).lines);
}

struct ColumnCase {
    const char* name;
    LogDocument::Mode mode;
    std::string text;
    std::vector<std::uint32_t> columns;
};

class LogDocumentColumnsTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(LogDocumentColumnsTest, CountsTerminalColumns) {
    LogDocument document(GetParam().mode);
    document.extend(GetParam().text);
    std::vector<std::uint32_t> columns;
    for (std::size_t i = 0; i < document.lineCount(); ++i) {
        columns.push_back(document.line(i).columns);
    }
    EXPECT_EQ(columns, GetParam().columns);
}

// Traced for the tab row: "abc" ends at 3, the tab goes to 8, "de" ends at 10, two tabs go to 16
// and 24, and "f" makes 25; the second line is a lone tab, 8. In the plain row the escape
// character takes no column, but the "[31m" after it counts as four, so with "a" and "b" the line
// has 6.
const ColumnCase columnCases[] = {
    {"wide_characters_take_two", LogDocument::Mode::ansi, "\xE4\xB8\xAD\xE6\x96\x87x", {5}},
    {"a_combining_mark_takes_none", LogDocument::Mode::ansi, "e\xCC\x81", {1}},
    {"a_tab_moves_to_the_next_eighth", LogDocument::Mode::ansi, "abc\tde\t\tf\n\t", {25, 8}},
    {"escape_sequences_take_none", LogDocument::Mode::ansi, "\x1b[31m\xE4\xB8\xAD\x1b[0m\tx", {9}},
    {"plain_mode_splits_only_at_line_feeds", LogDocument::Mode::plain, "a\x1b[31mb\n\nc", {6, 0, 1}},
};

INSTANTIATE_TEST_SUITE_P(Table, LogDocumentColumnsTest, ::testing::ValuesIn(columnCases), test::CaseName());

// Plain mode keeps every byte, the escape character included, and waits for a character cut off.
TEST(LogDocumentTest, PlainModeShowsEveryByteAndWaitsForACutCharacter) {
    LogDocument document(LogDocument::Mode::plain);
    const std::string text = "a\x1b[1mb\n\xE4\xB8\xAD";
    document.extend(std::string_view(text).substr(0, text.size() - 1));
    std::string shown;
    // The whole text is passed here, yet the line comes out empty: what is shown depends on how
    // far extend has read, not on the string given.
    document.shownText(text, 1, shown);
    EXPECT_EQ(shown, "");
    document.extend(text);
    document.shownText(text, 0, shown);
    EXPECT_EQ(shown, "a\x1b[1mb");
    document.shownText(text, 1, shown);
    EXPECT_EQ(shown, "\xE4\xB8\xAD");
}

} // namespace pallinor
