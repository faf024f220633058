#include "app/base/Utf8.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

struct LossyCase {
    const char* name;
    std::string input;
    std::string expected;
};

const std::string R = "\xEF\xBF\xBD";

class DecodeUtf8LossyTest : public ::testing::TestWithParam<LossyCase> {};

// Both entry points and the validity check must agree on every row: the fast path hands valid input back as it
// is and repairs only from the first bad byte on.
TEST_P(DecodeUtf8LossyTest, ReplacesEachMaximalSubpart) {
    EXPECT_EQ(decodeUtf8Lossy(GetParam().input), GetParam().expected);
    EXPECT_EQ(repairUtf8(GetParam().input), GetParam().expected);
    EXPECT_EQ(isValidUtf8(GetParam().input), GetParam().input == GetParam().expected);
}

// The same rows behind and between long ASCII runs, where the validator skips eight bytes at a time.
TEST_P(DecodeUtf8LossyTest, ReplacesTheSameWithinLongAsciiRuns) {
    const std::string before(13, 'a');
    const std::string after(21, 'b');
    const std::string input = before + GetParam().input + after + GetParam().input + before;
    const std::string expected = before + GetParam().expected + after + GetParam().expected + before;
    EXPECT_EQ(decodeUtf8Lossy(input), expected);
    EXPECT_EQ(repairUtf8(input), expected);
    EXPECT_EQ(validUtf8PrefixLength(input) == input.size(), input == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeUtf8LossyTest,
    ::testing::Values(LossyCase{"empty", "", ""}, LossyCase{"ascii", "plain text\n", "plain text\n"},
                      LossyCase{"valid multibyte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                                "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
                      LossyCase{"lone invalid byte", "f\xFFo", "f" + R + "o"},
                      LossyCase{"truncated three-byte sequence is one subpart", "a\xE2\x82z", "a" + R + "z"},
                      LossyCase{"truncated at end of input", "a\xF0\x9F\x98", "a" + R},
                      LossyCase{"continuation bytes alone each replaced", "\x80\x80", R + R},
                      LossyCase{"overlong lead bytes", "\xC0\xAF", R + R},
                      LossyCase{"surrogate half", "\xED\xA0\x80", R + R + R},
                      LossyCase{"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
                      LossyCase{"lead followed by ascii",
                                "\xE2"
                                "A",
                                R + "A"}),
    test::CaseName());

TEST(Utf8SequenceTest, IncompleteSuffixIsKeptOnlyWhenItCouldStillBecomeValid) {
    EXPECT_EQ(incompleteSequenceSuffixLength("abc"), 0u);
    EXPECT_EQ(incompleteSequenceSuffixLength("ab\xE2\x82"), 2u);
    EXPECT_EQ(incompleteSequenceSuffixLength("ab\xF0\x9F\x98"), 3u);
    EXPECT_EQ(incompleteSequenceSuffixLength("ab\xE2\x82\xAC"), 0u); // complete
    EXPECT_EQ(incompleteSequenceSuffixLength("ab\xED\xA0"), 0u);     // can never become valid
    EXPECT_EQ(wellFormedSequenceLength("\xE2\x82\xAC!"), 3u);
    EXPECT_EQ(wellFormedSequenceLength("\xE2\x82"), 0u);
    EXPECT_EQ(validUtf8PrefixLength("0123456789abcdef\xC3\xA9\xFF"), 18u);
}

} // namespace
} // namespace pallinor
