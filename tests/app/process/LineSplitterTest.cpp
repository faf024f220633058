/*
 * Feeds text to a LineSplitter in arbitrary pieces and checks the lines that come out. push()
 * returns the lines completed by a chunk and holds back the unfinished tail for the next one;
 * finish() hands over what remains, if anything.
 */
#include "app/process/LineSplitter.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

struct SplitCase {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> expected; // every line, the unterminated last one included
};

class LineSplitterTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineSplitterTest, GivesWholeLines) {
    LineSplitter splitter;
    std::vector<std::string> lines;
    for (const std::string& chunk : GetParam().chunks) {
        for (std::string& line : splitter.push(chunk)) {
            lines.push_back(std::move(line));
        }
    }
    // After "a\nb\n" nothing remains, so no empty third line appears; after "a\nrest" this adds
    // "rest".
    if (auto last = splitter.finish()) {
        lines.push_back(*last);
    }
    EXPECT_EQ(lines, GetParam().expected);
}

// In the row with a line across chunks, "ab" completes nothing, "c\nd" completes "abc" and keeps
// "d", and "e\n" completes "de".
INSTANTIATE_TEST_SUITE_P(Table, LineSplitterTest,
                         ::testing::Values(SplitCase{"one chunk", {"a\nb\n"}, {"a", "b"}},
                                           SplitCase{"line across chunks", {"ab", "c\nd", "e\n"}, {"abc", "de"}},
                                           SplitCase{"crlf keeps the carriage return", {"a\r\nb\r\n"}, {"a\r", "b\r"}},
                                           SplitCase{"crlf split between chunks", {"a\r", "\nb\r"}, {"a\r", "b\r"}},
                                           SplitCase{"empty lines kept", {"\n\nx\n"}, {"", "", "x"}},
                                           SplitCase{"unterminated last line", {"a\nrest"}, {"a", "rest"}},
                                           SplitCase{"nothing", {""}, {}}),
                         test::CaseName());

} // namespace
} // namespace pallinor
