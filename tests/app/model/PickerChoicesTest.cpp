// The remembered choices of a picker: made again, and reported changed, exactly when the names offered or in use
// give other choices, whatever the form's keystrokes in between.
#include "app/model/PickerChoices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallinor {
namespace {

using Names = std::vector<std::string>;

TEST(PickerChoicesTest, ReportsAChangeOnlyWhenTheChoicesDiffer) {
    PickerChoices choices;
    EXPECT_TRUE(choices.update({}, {}));
    EXPECT_EQ(choices.choices(), Names{});
    EXPECT_TRUE(choices.update({"web"}, {"cache", "bridge"}));
    EXPECT_EQ(choices.choices(), (Names{"bridge", "cache", "web"}));
    EXPECT_FALSE(choices.update({"web"}, {"cache", "bridge"}));
    // Other names that give the same choices.
    EXPECT_FALSE(choices.update({"web"}, {"bridge", " cache", "cache"}));
    EXPECT_EQ(choices.choices(), (Names{"bridge", "cache", "web"}));
    // The name in use is now offered by the state.
    EXPECT_TRUE(choices.update({"web"}, {"web"}));
    EXPECT_EQ(choices.choices(), Names{"web"});
    EXPECT_TRUE(choices.update({""}, {}));
    EXPECT_EQ(choices.choices(), Names{});
}

} // namespace
} // namespace pallinor
