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

TEST_P(DecodeUtf8LossyTest, ReplacesEachMaximalSubpart) {
    EXPECT_EQ(decodeUtf8Lossy(GetParam().input), GetParam().expected);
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
}

} // namespace
} // namespace pallinor
