#include "app/base/TextPattern.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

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

TEST(TextPatternTest, AWholeMatchGivesTheNamedGroupsThatTookPartWithTheirByteRanges) {
    using Group = TextPattern::NamedGroup;
    const TextPattern entry("(?P<key>\\w+)(?:=(?P<value>[^;]*))?(;)?(?P<rest>.*)");
    EXPECT_EQ(entry.wholeMatchGroups("a=é;x"), (std::vector<Group>{{"key", 0, 1}, {"value", 2, 4}, {"rest", 5, 6}}))
        << "byte offsets, not characters";
    EXPECT_EQ(entry.wholeMatchGroups("a"), (std::vector<Group>{{"key", 0, 1}, {"rest", 1, 1}}))
        << "an unused group is left out, an empty one kept";
    EXPECT_EQ(entry.wholeMatchGroups("=1"), std::nullopt);
    EXPECT_EQ(TextPattern("(?P<digits>[0-9]+)").wholeMatchGroups("12a"), std::nullopt) << "the whole text only";
    EXPECT_EQ(TextPattern("a(b)").wholeMatchGroups("ab"), std::vector<Group>{});
}

TEST(TextPatternTest, InvalidPatternIsRefusedAtConstruction) {
    EXPECT_THROW(TextPattern("(unclosed"), std::invalid_argument);
}

} // namespace
} // namespace pallinor
