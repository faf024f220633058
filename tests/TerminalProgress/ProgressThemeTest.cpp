/*
 * Checks how a theme turns a growing tick into a spinner frame: the index wraps at the frame
 * count, and a theme with no frames yields empty text.
 */
#include "TerminalProgress/ProgressTheme.h"

#include <gtest/gtest.h>

namespace TerminalProgress {
namespace {

TEST(ProgressThemeTest, TheDefaultSpinnerCyclesThroughTenFrames) {
    const DefaultProgressTheme theme;
    ASSERT_EQ(theme.spinner().size(), 10U);
    EXPECT_EQ(theme.getSpinnerIcon(0), "⠋");
    EXPECT_EQ(theme.getSpinnerIcon(9), "⠏");
    EXPECT_EQ(theme.getSpinnerIcon(10), "⠋");
    // Tick 3 must match both tick 13 and the frame at index 3, which pins the wrap at ten.
    for (std::uint64_t tick = 0; tick < 10; ++tick) {
        EXPECT_EQ(theme.getSpinnerIcon(tick), theme.getSpinnerIcon(tick + 10)) << tick;
        EXPECT_EQ(theme.getSpinnerIcon(tick), theme.spinner()[tick]) << tick;
    }
    EXPECT_EQ(theme.bar(), "█");
    EXPECT_EQ(theme.done(), "✔");
}

TEST(ProgressThemeTest, AThemeWithoutFramesGivesTheEmptyText) {
    struct Bare final : ProgressTheme {
        const std::vector<std::string>& spinner() const override { return frames; }
        const std::string& bar() const override { return text; }
        const std::string& done() const override { return text; }
        std::vector<std::string> frames;
        std::string text;
    };
    // With zero frames, a bare remainder by the frame count would divide by zero, so the lookup
    // has to deal with that case first.
    EXPECT_EQ(Bare().getSpinnerIcon(3), "");
}

} // namespace
} // namespace TerminalProgress
