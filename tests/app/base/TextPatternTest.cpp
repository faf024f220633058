#include "app/base/TextPattern.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace pallinor {
namespace {

TEST(TextPatternTest, MatchesTheWholeTextOnly) {
    const TextPattern name("[a-z][a-z0-9-]*");
    EXPECT_TRUE(name.matchesWhole("web-1"));
    EXPECT_FALSE(name.matchesWhole("web-1!"));
    EXPECT_FALSE(name.matchesWhole(""));
    EXPECT_TRUE(name.foundIn("!!web"));
    EXPECT_FALSE(name.matchesWhole(std::string("web\0x", 5)));
}

TEST(TextPatternTest, CaseInsensitiveOnRequest) {
    const TextPattern yes("yes", TextPattern::CaseSensitivity::insensitive);
    EXPECT_TRUE(yes.matchesWhole("YeS"));
    EXPECT_FALSE(TextPattern("yes").matchesWhole("YES"));
}

TEST(TextPatternTest, LongInputDoesNotOverflow) {
    const TextPattern anything("(a|b)*c");
    std::string text(1 << 20, 'a');
    text.push_back('c');
    EXPECT_TRUE(anything.matchesWhole(text));
}

TEST(TextPatternTest, InvalidPatternIsRefusedAtConstruction) {
    EXPECT_THROW(TextPattern("(unclosed"), std::invalid_argument);
}

} // namespace
} // namespace pallinor
