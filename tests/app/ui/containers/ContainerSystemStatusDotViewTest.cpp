// The toolbar's status dot of the container runtime as drawn: the dot in the kind's colour, the symbol and word
// when the display options ask for more than colour, and the word for assistive technologies either way.
#include "app/ui/containers/ContainerSystemStatusDotView.h"

#include "app/state/AppStateTestSupport.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "support/CaseName.h"

#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace pallinor::test {
namespace {

// Checks the status dot by setting the version and status on an AppState, building the view over
// it and reading back pixels, labels and accessibility texts. The source of display options is set
// through a free function and so outlives a single test; the fixture therefore puts the neutral
// one back after each. The table covers one colour per kind with no option on. The two plain tests
// cover the form with symbol and word and the colour-only form, and each then changes the status
// under the living view.
struct DisplayOptions final : AccessibilityDisplayOptionsSource {
    explicit DisplayOptions(AccessibilityDisplayOptions chosen)
        : options(chosen) {}
    AccessibilityDisplayOptions read() const override { return options; }
    AccessibilityDisplayOptions options;
};

class ContainerSystemStatusDotTest : public AppStateTest {
protected:
    // Runs even for tests that never called useOptions, so options chosen in one test cannot reach
    // the next.
    void TearDown() override {
        setAccessibilityDisplayOptionsSource(std::make_shared<NoAccessibilityDisplayOptions>());
    }

    void useOptions(AccessibilityDisplayOptions options) {
        setAccessibilityDisplayOptionsSource(std::make_shared<DisplayOptions>(options));
    }

    // A state in command-line mode (the default) with the version and the status.
    std::unique_ptr<AppState> stateShowing(std::optional<std::string> version, std::optional<std::string> status) {
        auto state = makeState();
        state->setContainerVersion(std::move(version));
        // The SystemStatus is wrapped in an optional because it and std::nullopt have no common
        // type for the two arms. A missing status stays missing and does not become a SystemStatus
        // with empty text.
        state->setSystemStatus(status ? std::optional(SystemStatus{*status}) : std::nullopt);
        return state;
    }
};

// The colour as it shows over the background (the secondary colour is translucent), to the nearest 8 bits.
QColor overBackground(const QColor& colour, const QColor& background) {
    // Weighs each channel by the colour's alpha. Black at alpha 0.5 over white gives 0 * 0.5 + 1 *
    // 0.5 = 0.5; at alpha 1 the background drops out.
    const auto mix = [&colour](float top, float under) {
        return top * colour.alphaF() + under * (1 - colour.alphaF());
    };
    return QColor::fromRgbF(mix(colour.redF(), background.redF()), mix(colour.greenF(), background.greenF()),
                            mix(colour.blueF(), background.blueF()));
}

// The kind is the expected result. The test turns it into a colour through statusColor, so the
// table holds no colour values that a change of theme would break.
struct DotCase {
    std::string name;
    std::optional<std::string> version;
    std::optional<std::string> status;
    AccessibleStatus kind;
};

// GoogleTest finds this by argument-dependent lookup and names the case in its messages, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const DotCase& test, std::ostream* out) {
    *out << test.name;
}

class ContainerSystemStatusDotColourTest : public ContainerSystemStatusDotTest,
                                           public ::testing::WithParamInterface<DotCase> {};

TEST_P(ContainerSystemStatusDotColourTest, TheDotsCentreIsTheKindsColour) {
    const DotCase& test = GetParam();
    const auto state = stateShowing(test.version, test.status);
    ContainerSystemStatusDotView dot(*state);
    // As wide as the dot but 20 high: the middle pixel then lies in the dot, and the top row is
    // left to show background for the last check.
    dot.resize(ContainerSystemStatusDotView::dotSize, 20);
    dot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dot));
    EXPECT_FALSE(dot.symbolLabel()->isVisible());
    EXPECT_FALSE(dot.textLabel()->isVisible());
    const QImage image = dot.grab().toImage();
    const QColor expected = overBackground(statusColor(&dot, test.kind), dot.palette().color(QPalette::Window));
    // The centre is worked out from the image and not from the widget, as a grab on a high-density
    // screen has more pixels than the widget has units. Comparing names compares red, green and
    // blue alone.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).name(), expected.name());
    EXPECT_NE(image.pixelColor(image.width() / 2, 0).name(), expected.name()) << "only the dot is filled";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ContainerSystemStatusDotColourTest,
    ::testing::Values(DotCase{"running_is_green", "0.5.0", "running", AccessibleStatus::running},
                      DotCase{"no_version_is_orange", std::nullopt, std::nullopt, AccessibleStatus::warning},
                      DotCase{"unregistered_is_red", "0.5.0", "unregistered", AccessibleStatus::unavailable},
                      DotCase{"stopped_is_secondary", "0.5.0", "stopped", AccessibleStatus::unknown}),
    CaseName());

TEST_F(ContainerSystemStatusDotTest, DifferentiateWithoutColourAloneGivesSymbolAndWord) {
    // Set before the view is built, so the view has the option from its first drawing on.
    useOptions({.differentiateWithoutColor = true});
    const auto state = stateShowing("0.5.0", "unregistered");
    ContainerSystemStatusDotView dot(*state);
    dot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dot));
    EXPECT_TRUE(dot.showsAccessibleForm());
    EXPECT_TRUE(dot.symbolLabel()->isVisible());
    EXPECT_EQ(symbolName(dot.symbolLabel()), "xmark.octagon.fill");
    EXPECT_TRUE(dot.textLabel()->isVisible());
    EXPECT_EQ(dot.textLabel()->text(), "Unregistered");
    EXPECT_EQ(dot.accessibleDescription(), "Unregistered");

    // No events are processed between this change and the checks, so the labels have to follow
    // within the call.
    state->setSystemStatus(SystemStatus{"not running"});
    EXPECT_EQ(symbolName(dot.symbolLabel()), "questionmark.circle");
    // The dot raises each word here, while the status card's title makes "Not running" of the same
    // status.
    EXPECT_EQ(dot.textLabel()->text(), "Not Running") << "follows the state";
}

TEST_F(ContainerSystemStatusDotTest, WithBothOptionsOffTheWordIsOnlyTheAccessibleDescription) {
    const auto state = stateShowing("0.5.0", "stopped");
    ContainerSystemStatusDotView dot(*state);
    dot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dot));
    EXPECT_FALSE(dot.showsAccessibleForm());
    EXPECT_FALSE(dot.symbolLabel()->isVisible());
    EXPECT_FALSE(dot.textLabel()->isVisible());
    EXPECT_EQ(dot.accessibleName(), "Container runtime status");
    EXPECT_EQ(dot.accessibleDescription(), "Stopped");
    EXPECT_TRUE(dot.toolTip().isEmpty());

    state->setSystemStatus(SystemStatus{""});
    EXPECT_EQ(dot.accessibleDescription(), "") << "an empty status has an empty word";
}

} // namespace
} // namespace pallinor::test
