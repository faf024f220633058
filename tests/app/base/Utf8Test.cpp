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

const std::string replacementCharacter = "\xEF\xBF\xBD";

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
    ::testing::Values(
        LossyCase{"empty", "", ""}, LossyCase{"ascii", "plain text\n", "plain text\n"},
        LossyCase{"valid multibyte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        LossyCase{"lone invalid byte", "f\xFFo", "f" + replacementCharacter + "o"},
        LossyCase{"truncated three-byte sequence is one subpart", "a\xE2\x82z", "a" + replacementCharacter + "z"},
        LossyCase{"truncated at end of input", "a\xF0\x9F\x98", "a" + replacementCharacter},
        LossyCase{"continuation bytes alone each replaced", "\x80\x80", replacementCharacter + replacementCharacter},
        LossyCase{"overlong lead bytes", "\xC0\xAF", replacementCharacter + replacementCharacter},
        LossyCase{"surrogate half", "\xED\xA0\x80", replacementCharacter + replacementCharacter + replacementCharacter},
        LossyCase{"above U+10FFFF", "\xF4\x90\x80\x80",
                  replacementCharacter + replacementCharacter + replacementCharacter + replacementCharacter},
        LossyCase{"lead followed by ascii",
                  "\xE2"
                  "A",
                  replacementCharacter + "A"}),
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
    // A bad byte is found wherever it sits in or after a long run of ASCII, which is tested in wide blocks.
    for (const std::size_t at : {0, 1, 7, 8, 9, 127, 128, 135, 136, 263, 299}) {
        std::string text(300, 'a');
        text[at] = '\xFF';
        EXPECT_EQ(validUtf8PrefixLength(text), at) << "bad byte at " << at;
        text[at] = '\xC3';
        text.insert(at + 1, "\xA9");
        EXPECT_EQ(validUtf8PrefixLength(text), text.size()) << "\"\xC3\xA9\" at " << at;
    }
}

TEST(Utf8SequenceTest, ACharacterIsReadWholeOrAsOneReplacedByte) {
    const auto read = [](std::string_view bytes, std::size_t at) {
        const Utf8Character c = utf8CharacterAt(bytes, at);
        return std::pair{static_cast<std::uint32_t>(c.point), c.length};
    };
    EXPECT_EQ(read("a\xE2\x82\xAC", 1), std::pair(0x20ACu, std::size_t{3}));
    EXPECT_EQ(read("\xF0\x9F\x98\x80", 0), std::pair(0x1F600u, std::size_t{4}));
    EXPECT_EQ(read("\xE2\x82", 0), std::pair(0xFFFDu, std::size_t{1})); // cut short
    EXPECT_EQ(read("\xFF", 0), std::pair(0xFFFDu, std::size_t{1}));
}

} // namespace
} // namespace pallinor
