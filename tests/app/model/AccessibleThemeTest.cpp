/*
 * Checks the colours and row decorations that AccessibleTheme derives from a colour scheme and
 * three display options. The theme() helper builds themes straight from those inputs, and the
 * tables pair them with the expected status colour or selection decoration. The tests of current()
 * go through an AccessibilityDisplayOptionsSource instead and show that each call reads it afresh.
 * Standard colours are looked up with standardColor(), while those special to increased contrast
 * are written out as numbers.
 */
#include "app/model/AccessibleTheme.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/model/StandardColor.h"
#include "support/CaseName.h"

namespace pallinor {
namespace {

// The three flags go over by position, so their order here must match that of AccessibleTheme;
// swapping two would still compile.
AccessibleTheme theme(ColorScheme scheme, AccessibilityDisplayOptions options = {}) {
    return {scheme, options.increaseContrast, options.differentiateWithoutColor, options.reduceTransparency};
}

// Each of these turns on one option and leaves the other two off, so a row shows the effect of
// that option alone.
constexpr AccessibilityDisplayOptions increaseContrast{.increaseContrast = true};
constexpr AccessibilityDisplayOptions differentiateWithoutColor{.differentiateWithoutColor = true};
constexpr AccessibilityDisplayOptions reduceTransparency{.reduceTransparency = true};

struct StatusCase {
    std::string name;
    AccessibleTheme theme;
    AccessibleStatus status;
    SRGBColor color;
};

class StatusColorTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusColorTest, PaintsTheStatus) {
    EXPECT_EQ(GetParam().theme.statusColor(GetParam().status), GetParam().color);
}

// These stand above the table that uses them, since namespace-scope objects of one file are
// initialized in the order they are written. Both hold the light variant; dark rows call
// standardColor() themselves.
const SRGBColor green = standardColor(StandardColor::green, ColorScheme::light);
const SRGBColor red = standardColor(StandardColor::red, ColorScheme::light);

// Increased contrast replaces the colours of running, warning and unavailable in the light scheme,
// but in the dark one only unavailable changes among these three. Unknown takes the secondary text
// colour of its scheme, and contrast does not alter that.
const std::vector<StatusCase> statusCases{
    {"running_is_standard_green", theme(ColorScheme::light), AccessibleStatus::running, green},
    {"success_is_standard_green", theme(ColorScheme::light), AccessibleStatus::success, green},
    {"warning_is_standard_orange", theme(ColorScheme::light), AccessibleStatus::warning,
     standardColor(StandardColor::orange, ColorScheme::light)},
    {"unavailable_is_standard_red", theme(ColorScheme::light), AccessibleStatus::unavailable, red},
    {"standard_colours_follow_the_dark_scheme", theme(ColorScheme::dark), AccessibleStatus::running,
     standardColor(StandardColor::green, ColorScheme::dark)},
    {"contrast_light_running", theme(ColorScheme::light, increaseContrast), AccessibleStatus::running, {0, 0.40, 0.13}},
    {"contrast_light_warning", theme(ColorScheme::light, increaseContrast), AccessibleStatus::warning, {0.64, 0.32, 0}},
    {"contrast_light_unavailable",
     theme(ColorScheme::light, increaseContrast),
     AccessibleStatus::unavailable,
     {0.72, 0, 0}},
    {"contrast_dark_running_stays_standard_green", theme(ColorScheme::dark, increaseContrast),
     AccessibleStatus::running, standardColor(StandardColor::green, ColorScheme::dark)},
    {"contrast_dark_warning_stays_standard_orange", theme(ColorScheme::dark, increaseContrast),
     AccessibleStatus::warning, standardColor(StandardColor::orange, ColorScheme::dark)},
    {"contrast_dark_unavailable",
     theme(ColorScheme::dark, increaseContrast),
     AccessibleStatus::unavailable,
     {1, 0.36, 0.32}},
    {"unknown_is_secondary_text", theme(ColorScheme::light), AccessibleStatus::unknown,
     standardColor(StandardColor::secondaryText, ColorScheme::light)},
    {"unknown_ignores_contrast", theme(ColorScheme::dark, increaseContrast), AccessibleStatus::unknown,
     standardColor(StandardColor::secondaryText, ColorScheme::dark)},
};

INSTANTIATE_TEST_SUITE_P(Table, StatusColorTest, ::testing::ValuesIn(statusCases), test::CaseName());

TEST(AccessibleThemeTest, TheFiveStatusesInTheirOrderKeepTheirColours) {
    const AccessibleTheme light = theme(ColorScheme::light);
    const std::vector<SRGBColor> expected{green, green, standardColor(StandardColor::orange, ColorScheme::light), red,
                                          standardColor(StandardColor::secondaryText, ColorScheme::light)};
    // Statuses are reached by number, which pins the order of the enumerators: 2 has to be
    // warning, 3 unavailable and 4 unknown. Inserting one in the middle would shift the colours
    // after it.
    for (int number = 0; number < 5; ++number) {
        EXPECT_EQ(light.statusColor(static_cast<AccessibleStatus>(number)), expected[static_cast<std::size_t>(number)])
            << "status " << number;
    }
}

TEST(AccessibleThemeTest, ChartPaletteShrinksUnderIncreaseContrast) {
    const std::vector<SRGBColor> normal = theme(ColorScheme::light).chartPalette();
    // ASSERT stops the test on a wrong size, so the subscripts below, up to 11 here and 7 in the
    // smaller palette, stay in range.
    ASSERT_EQ(normal.size(), 12u);
    EXPECT_EQ(normal[0], standardColor(StandardColor::blue, ColorScheme::light));
    EXPECT_EQ(normal[1], green);
    EXPECT_EQ(normal[11], standardColor(StandardColor::gray, ColorScheme::light));

    const std::vector<SRGBColor> contrast = theme(ColorScheme::dark, increaseContrast).chartPalette();
    ASSERT_EQ(contrast.size(), 8u);
    // The smaller palette is not simply the start of the normal one: position 1 holds orange here
    // and green above.
    EXPECT_EQ(contrast[1], standardColor(StandardColor::orange, ColorScheme::dark));
    EXPECT_EQ(contrast[7], standardColor(StandardColor::indigo, ColorScheme::dark));
}

struct SelectionCase {
    std::string name;
    AccessibilityDisplayOptions options;
    bool isSelected;
    // Background, outline colour, outline width and whether the bar is shown, in that order.
    SelectionDecoration decoration;
};

class SelectionDecorationTest : public ::testing::TestWithParam<SelectionCase> {};

const SRGBColor accent{0.2, 0.4, 1, 1};
const SRGBColor base{0.9, 0.9, 0.9, 1};

TEST_P(SelectionDecorationTest, DecoratesTheRow) {
    const AccessibleTheme rowTheme = theme(ColorScheme::light, GetParam().options);
    EXPECT_EQ(rowTheme.selectionDecoration(GetParam().isSelected, accent, base), GetParam().decoration);
}

// A selected row is filled with the accent at 0.18, or at 0.34 when transparency is reduced or
// contrast increased. The outline is 1.5 wide for differentiating without colour and 2 for
// contrast, and a selected row then gets the bar as well. The width follows the options even
// without a selection: under contrast it is 2 although the outline is transparent.
const std::vector<SelectionCase> selectionCases{
    {"selected_plain", {}, true, {accent.withOpacity(0.18), SRGBColor::transparent(), 0, false}},
    {"selected_reduce_transparency_only_deepens_background",
     reduceTransparency,
     true,
     {accent.withOpacity(0.34), SRGBColor::transparent(), 0, false}},
    {"selected_differentiate_without_colour_adds_outline_and_bar",
     differentiateWithoutColor,
     true,
     {accent.withOpacity(0.18), accent, 1.5, true}},
    {"selected_increase_contrast", increaseContrast, true, {accent.withOpacity(0.34), accent, 2, true}},
    {"unselected_increase_contrast_keeps_base_and_transparent_outline",
     increaseContrast,
     false,
     {base, SRGBColor::transparent(), 2, false}},
    {"unselected_plain", {}, false, {base, SRGBColor::transparent(), 0, false}},
};

INSTANTIATE_TEST_SUITE_P(Table, SelectionDecorationTest, ::testing::ValuesIn(selectionCases), test::CaseName());

// A source whose options a test can change between two calls; read() returns a copy of the present
// value.
class FixedOptions final : public AccessibilityDisplayOptionsSource {
public:
    AccessibilityDisplayOptions options;
    AccessibilityDisplayOptions read() const override { return options; }
};

TEST(AccessibleThemeTest, CurrentThemeReadsTheOptionsAtEachCall) {
    FixedOptions source;
    source.options = differentiateWithoutColor;
    const AccessibleTheme before = AccessibleTheme::current(source, ColorScheme::dark);
    EXPECT_EQ(before.colorScheme, ColorScheme::dark);
    EXPECT_TRUE(before.differentiateWithoutColor);
    EXPECT_FALSE(before.increaseContrast);

    // Assigning the whole struct also clears differentiateWithoutColor, which the last check of
    // this test relies on.
    source.options = {.increaseContrast = true, .reduceTransparency = true};
    // Without a scheme argument the theme is light.
    const AccessibleTheme after = AccessibleTheme::current(source);
    EXPECT_EQ(after.colorScheme, ColorScheme::light);
    EXPECT_TRUE(after.increaseContrast);
    EXPECT_TRUE(after.reduceTransparency);
    EXPECT_FALSE(after.differentiateWithoutColor);
}

TEST(AccessibleThemeTest, DefaultSourceReportsEveryOptionOff) {
    EXPECT_EQ(NoAccessibilityDisplayOptions().read(), AccessibilityDisplayOptions{});
}

} // namespace
} // namespace pallinor
