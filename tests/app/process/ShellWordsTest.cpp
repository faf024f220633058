/*
 * Checks conversion between command words and command text. Quoting and joining turn words into
 * text for display, adding single quotes only where a word needs them; splitting goes the other
 * way, resolving quotes and backslashes.
 */
#include "app/process/ShellWords.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

struct QuoteCase {
    const char* name;
    const char* word;
    const char* expected;
};

class QuoteShellWordTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteShellWordTest, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(quoteShellWordForDisplay(GetParam().word), GetParam().expected);
}

// A single quote cannot appear inside single quotes, so it's is written by closing the quotes,
// adding an escaped quote and opening them again: 'it'\''s'. The empty word needs '' or it would
// vanish from the text.
INSTANTIATE_TEST_SUITE_P(Table, QuoteShellWordTest,
                         ::testing::Values(QuoteCase{"safe characters stay bare", "a-Z_0@%+=:,./", "a-Z_0@%+=:,./"},
                                           QuoteCase{"blank is quoted", "echo hi", "'echo hi'"},
                                           QuoteCase{"single quote", "it's", "'it'\\''s'"},
                                           QuoteCase{"empty word", "", "''"},
                                           QuoteCase{"non ascii is quoted", "caf\xC3\xA9", "'caf\xC3\xA9'"}),
                         test::CaseName());

struct WordsCase {
    const char* name;
    const char* text;
    std::vector<std::string> expected;
};

class SplitShellCommandTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(SplitShellCommandTest, SplitsAsAShellWould) {
    EXPECT_EQ(splitShellCommand(GetParam().text), GetParam().expected);
}

// Quotes start a word even when nothing is in them, so "" gives an empty word while blanks alone
// give none. Inside double quotes a backslash is dropped and the next character kept, so \d
// becomes d. Unfinished input is accepted: an open quote ends with the text, and a trailing
// backslash is kept. The bytes C2 A0 are a no-break space, and the literal is split there so that
// the following c is not read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitShellCommandTest,
    ::testing::Values(
        WordsCase{"quotes escapes and an empty word", R"(a "b c" 'd e' f\ g "")", {"a", "b c", "d e", "f g", ""}},
        WordsCase{"trailing backslash stays", R"(echo a\)", {"echo", "a\\"}},
        WordsCase{"unclosed quote ends the last word", "'abc", {"abc"}},
        WordsCase{"backslash escapes anything inside double quotes", R"("a\"b\\c\d")", {"a\"b\\cd"}},
        WordsCase{"backslash is literal inside single quotes", R"('a\b')", {"a\\b"}},
        WordsCase{"newlines and unicode spaces separate",
                  "a\n\tb\xC2\xA0"
                  "c",
                  {"a", "b", "c"}},
        WordsCase{"empty text", "", {}}, WordsCase{"only blanks", "   ", {}}),
    test::CaseName());

TEST(JoinShellWordsTest, ShowsTheExecCommandOfTheDocs) {
    // Only the last word contains a blank, so it alone is quoted.
    EXPECT_EQ(joinShellWordsForDisplay({"docker", "exec", "-t", "-i", "web", "sh", "-c", "echo hi"}),
              "docker exec -t -i web sh -c 'echo hi'");
}

} // namespace
} // namespace pallinor
