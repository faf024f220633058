/*
 * Checks that Base64 encoding and decoding undo each other and that decoding accepts just one
 * spelling of any data, answering nullopt for the rest.
 */
#include "app/base/Base64.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
    const std::vector<std::pair<std::string, std::string>> vectors{{"", ""},
                                                                   {"f", "Zg=="},
                                                                   {"fo", "Zm8="},
                                                                   {"foo", "Zm9v"},
                                                                   {"foob", "Zm9vYg=="},
                                                                   {"fooba", "Zm9vYmE="},
                                                                   {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(encodeBase64(bytesOf(plain)), encoded);
        EXPECT_EQ(decodeBase64(encoded), bytesOf(plain)) << encoded;
    }
    // All byte values pass through once, including zero and those above 127. The counter is an int
    // because an eight-bit one would wrap from 255 to 0 and the loop would not end. The 256 bytes
    // make 85 groups of three and one over, so the padded ending is covered too.
    const std::vector<std::uint8_t> all = [] {
        std::vector<std::uint8_t> bytes;
        for (int value = 0; value < 256; ++value) {
            bytes.push_back(static_cast<std::uint8_t>(value));
        }
        return bytes;
    }();
    EXPECT_EQ(decodeBase64(encodeBase64(all)), all);
}

struct NotBase64Case {
    const char* name;
    std::string text;
};

class DecodeBase64Test : public ::testing::TestWithParam<NotBase64Case> {};

TEST_P(DecodeBase64Test, RefusesTextThatIsNotCanonicalBase64) {
    EXPECT_EQ(decodeBase64(GetParam().text), std::nullopt);
}

// In "Zh==" the second character stands for 33, binary 100001, but one byte uses only its top two
// bits. The low four must be zero, as in "Zg==", or two texts would decode to the same byte.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeBase64Test,
    ::testing::Values(NotBase64Case{"length not a multiple of four", "Zg="}, NotBase64Case{"padding inside", "Zg=a"},
                      NotBase64Case{"three padding characters", "Z==="}, NotBase64Case{"padding alone", "===="},
                      NotBase64Case{"bits set under the padding", "Zh=="}, NotBase64Case{"line break", "Zm9v\nZm9v"},
                      NotBase64Case{"url alphabet", "Zm-_"}),
    test::CaseName());

} // namespace
} // namespace pallinor
