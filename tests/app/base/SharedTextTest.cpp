#include "app/base/SharedText.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace pallinor {
namespace {

TEST(SharedTextTest, CopiesShareOneTextThatComparesAndHashesAsItsContent) {
    const std::string longText(4096, 'x');
    const SharedText text = longText;
    const SharedText copy = text;
    EXPECT_EQ(&copy.str(), &text.str()) << "a copy shares the text";
    EXPECT_EQ(copy.str(), longText);

    const SharedText other = longText; // made apart: equal by content
    EXPECT_NE(&other.str(), &text.str());
    EXPECT_EQ(other, text);
    EXPECT_NE(SharedText(longText + "y"), text);
    EXPECT_EQ(std::hash<SharedText>{}(other), std::hash<SharedText>{}(text));
    EXPECT_EQ(std::unordered_set<SharedText>({text, other, copy}).size(), 1u);

    EXPECT_EQ(SharedText(), SharedText(""));
    EXPECT_TRUE(SharedText().empty());
    EXPECT_EQ(SharedText("{ }"), "{ }");
    EXPECT_EQ(std::string_view(SharedText("{ }")), "{ }");
}

} // namespace
} // namespace pallinor
