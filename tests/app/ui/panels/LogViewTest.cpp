// The logs panel over a state without a runtime: the placeholder, the search row, the auto-scroll, the log
// area's own appearance, and the controls that outlive the panel.
#include "app/ui/panels/LogView.h"

#include "app/ui/kit/AppearancePalette.h"
#include "app/ui/kit/LogTextView.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/panels/SearchMatchColors.h"

#include "app/state/AppStateTestSupport.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"
#include "support/ui/TextContrast.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>

namespace pallinor::test {
namespace {

std::string manyLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\x1b[0m\n";
    }
    return text;
}

// The tests change the state and look at the panel, or use the panel's controls and look at the
// state. The panel refers to the state and must not outlive it, so panels are locals of the tests
// while the state belongs to the fixture.
class LogViewTest : public AppStateTest {
protected:
    void SetUp() override {
        state_ = makeState();
        state_->setShowLogsPanel(true);
        state_->setLogsContainerID("web");
    }

    std::unique_ptr<AppState> state_;
};

TEST_F(LogViewTest, AnEmptyLogOrAnUnmatchedQueryShowsNoLogsAvailable) {
    LogView panel(*state_);
    EXPECT_TRUE(panel.textView()->showsPlaceholder());
    EXPECT_EQ(panel.textView()->placeholderText(), "No logs available");

    // Of the three lines two match "error", in different case, so the filter ignores case. The
    // last line has no line break and still counts.
    state_->setLogsOutput("first\n\x1b[31mAn Error\x1b[0m\nlast ERROR");
    EXPECT_FALSE(panel.textView()->showsPlaceholder());
    state_->setLogsSearchQuery("nothing like it");
    EXPECT_TRUE(panel.textView()->showsPlaceholder());
    state_->setLogsSearchQuery("error");
    ASSERT_EQ(panel.textView()->shownLineCount(), 2u);
    // Line numbers count the lines shown, so 0 is the second line of the log here, and the text
    // comes without its colour codes.
    EXPECT_EQ(panel.textView()->shownLineText(0), "An Error");
    state_->setLogsSearchQuery("");
    EXPECT_EQ(panel.textView()->shownLineCount(), 3u);
}

TEST_F(LogViewTest, TheFieldWritesTheQueryAndTheClearButtonShowsOnlyWithOne) {
    LogView panel(*state_);
    panel.show();
    auto* field = findWidgetById<QLineEdit>("logs.search", &panel);
    auto* clear = findWidgetById<QToolButton>("logs.clearSearch", &panel);
    ASSERT_TRUE(field && clear);
    EXPECT_EQ(field->placeholderText(), "Search logs...");
    EXPECT_FALSE(clear->isVisible());
    // The keys go in one by one, and the query is in the state right after them without Return
    // being pressed.
    QTest::keyClicks(field, "err");
    EXPECT_EQ(state_->logsSearchQuery(), "err");
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(clear->accessibleName(), "Clear log search");
    EXPECT_EQ(clear->toolTip(), "Clear search");
    QTest::mouseClick(clear, Qt::LeftButton);
    // The button has to empty both the state and the field; with only one cleared, the filter and
    // the visible text would disagree.
    EXPECT_EQ(state_->logsSearchQuery(), "");
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(field->text(), "");
}

// Each change of the text scrolls while following, with a query to its newest match; the first showing and other
// states do not.
TEST_F(LogViewTest, AppendsScrollToTheNewestLineOrMatchWhileFollowing) {
    state_->setFollowLogs(true);
    // Set before the panel exists, so the panel meets this text at its first showing and not as a
    // change that it should follow.
    state_->setLogsOutput(manyLines(400));
    LogView panel(*state_);
    panel.resize(500, 400);
    panel.show();
    LogTextView* text = panel.textView();
    QScrollBar* bar = text->verticalScrollBar();
    // The log must be taller than the panel. If it fitted, the top and the bottom would be the
    // same position and the checks below would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0) << "the first showing keeps the top";

    state_->appendLogsOutput("appended\n");
    EXPECT_TRUE(text->isAtBottom());

    state_->setLogsSearchQuery("line");
    // Filtering may still be running when the query is set, so the test waits for it before it
    // moves the bar; a late result could scroll the view again.
    ASSERT_TRUE(QTest::qWaitFor([text] { return !text->isBusy(); }));
    // Puts the view back to the top, so that reaching the bottom can only be the work of the
    // append.
    bar->setValue(0);
    state_->appendLogsOutput("unmatched\nline more\n");
    ASSERT_TRUE(QTest::qWaitFor([text] { return !text->isBusy(); }));
    // Guards the subtraction below: the count is unsigned, and 0 - 1 would wrap to a huge index.
    ASSERT_GT(text->shownLineCount(), 0u);
    EXPECT_EQ(text->shownLineText(text->shownLineCount() - 1), "line more");
    EXPECT_TRUE(text->isAtBottom()) << "the filtered view follows to its newest match";

    state_->setLogsSearchQuery("");
    state_->appendLogsOutput("again\n");
    EXPECT_TRUE(text->isAtBottom()) << "clearing the query follows the whole log again";

    // With following off, even a replaced and longer log has to leave the bar at the top.
    state_->setFollowLogs(false);
    bar->setValue(0);
    state_->setLogsOutput(manyLines(500));
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(LogViewTest, TheAppearanceButtonTurnsOnlyTheLogAreaLight) {
    QWidget window;
    // The dark palette is set on the window and reaches the panel as its child. That makes a light
    // log area differ from everything around it.
    window.setPalette(appearancePalette(ColorScheme::dark));
    auto* panel = new LogView(*state_, &window);
    window.resize(500, 400);
    panel->resize(500, 400);
    window.show();
    state_->setLogsOutput("text\n");
    auto* button = findWidgetById<QPushButton>("logs.appearance", panel);
    ASSERT_TRUE(button);
    // The button names the appearance it switches to and not the current one, so in a dark window
    // it reads "Light" and after the click "Dark".
    EXPECT_EQ(button->text(), "Light");
    EXPECT_EQ(symbolName(button), "sun.max");
    EXPECT_EQ(button->toolTip(), "Use light log appearance");
    EXPECT_EQ(button->accessibleName(), "Use light log appearance");

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(state_->logsColorSchemeOverride(), ColorScheme::light);
    EXPECT_EQ(button->text(), "Dark");
    EXPECT_EQ(symbolName(button), "moon");
    EXPECT_EQ(button->toolTip(), "Use dark log appearance");

    // One short line leaves the bottom right corner of the area empty, so a pixel 2 in from it
    // shows the bare background.
    const QImage area = panel->textView()->viewport()->grab().toImage();
    EXPECT_EQ(area.pixelColor(area.width() - 2, area.height() - 2).rgb(),
              appearancePalette(ColorScheme::light).color(QPalette::Base).rgb());
    EXPECT_EQ(colorSchemeOf(panel->palette()), ColorScheme::dark) << "the controls keep the window's appearance";
    const QImage whole = panel->grab().toImage();
    EXPECT_EQ(whole.pixelColor(2, 2).rgb(), appearancePalette(ColorScheme::dark).color(QPalette::Window).rgb());
    saveScreenshot(*panel, "logs-panel-light-area-in-dark-window");

    QTest::mouseClick(button, Qt::LeftButton);
    // The second click stores dark as an explicit choice; it does not go back to having none.
    EXPECT_EQ(state_->logsColorSchemeOverride(), ColorScheme::dark);
}

// A match is painted black on yellow, over the line's own colour.
// The chosen mode stands apart from the other by its fill, in both appearances.
TEST_F(LogViewTest, TheChosenModeStandsOutFromTheOther) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget window;
        window.setPalette(appearancePalette(scheme));
        auto* panel = new LogView(*state_, &window);
        window.resize(360, 400);
        panel->resize(360, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const std::string name = scheme == ColorScheme::dark ? "dark" : "light";
        saveScreenshot(window, "logs-modes-" + name);
        // One fixed format without transparency gives the measurement plain colours to compare.
        const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The picture is of the whole window, so the segment's rectangle is mapped to window
        // coordinates before it is measured.
        const auto fill = [&](const char* identifier) {
            const QWidget* segment = findWidgetById<QWidget>(identifier, &window);
            return measuredContrast(image, QRect(segment->mapTo(&window, QPoint(0, 0)), segment->size()));
        };
        const AreaContrast chosen = fill("logs.mode.stdio");
        const AreaContrast other = fill("logs.mode.boot");
        // The two fills are compared with each other here, while the check after it compares the
        // chosen segment's title with the fill behind it. A strong fill alone could still make the
        // title hard to read.
        EXPECT_GE(contrastRatio(chosen.background, other.background), 1.5)
            << name << ": " << chosen.background.name().toStdString() << " against "
            << other.background.name().toStdString();
        EXPECT_GE(chosen.ratio, 4.5) << name << ": its title";
    }
}

TEST_F(LogViewTest, AMatchIsPaintedInTheMatchColours) {
    // Code 44 gives the line a blue background of its own, so the match colour has to win over it
    // to be found.
    state_->setLogsOutput("\x1b[44m          MATCH          \x1b[0m");
    state_->setLogsSearchQuery("match");
    LogView panel(*state_);
    panel.resize(500, 300);
    panel.show();
    const QImage area = panel.textView()->viewport()->grab().toImage();
    const QColor yellow = searchMatchColors(false, panel.effectiveLogAppearance()).background;
    bool foundMatch = false;
    // Scans one row of pixels, 10 below the top and so through the first line. A single pixel of
    // exactly the match background is enough, which keeps the test independent of the font's
    // width.
    for (int x = 0; x < area.width(); ++x) {
        foundMatch |= area.pixelColor(x, 10).rgb() == yellow.rgb();
    }
    EXPECT_TRUE(foundMatch);
}

TEST_F(LogViewTest, TheControlsCallTheStateAndSurviveAnotherOpening) {
    // Held by pointer so that it can be destroyed in the middle of the test, before the second
    // panel is built.
    auto panel = std::make_unique<LogView>(*state_);
    panel->show();
    QTest::mouseClick(findWidgetById<QPushButton>("logs.mode.boot", panel.get()), Qt::LeftButton);
    EXPECT_EQ(state_->logsMode(), LogsMode::boot);
    QTest::mouseClick(findWidgetById<QCheckBox>("logs.follow", panel.get()), Qt::LeftButton);
    EXPECT_TRUE(state_->followLogs());
    QTest::keyClicks(findWidgetById<QLineEdit>("logs.search", panel.get()), "warn");
    QTest::mouseClick(findWidgetById<QPushButton>("logs.appearance", panel.get()), Qt::LeftButton);
    const auto appearance = state_->logsColorSchemeOverride();

    // A key shortcut works only in the active window, so the panel must be active before Escape is
    // sent.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    QTest::keyClick(findWidgetById<QLineEdit>("logs.search", panel.get()), Qt::Key_Escape);
    // The button's shortcut clicks it the way a press looks, a moment later.
    EXPECT_TRUE(waitUntil([&] { return !state_->showLogsPanel(); })) << "Escape closes the panel";
    // Lets the state's work after closing end while the first panel still exists.
    drain(*state_);
    panel.reset();
    state_->setShowLogsPanel(true);
    LogView reopened(*state_);
    // The second panel shares nothing with the first but the state, so the mode, the follow box
    // and the query must have been kept there and read back on construction.
    EXPECT_TRUE(findWidgetById<QPushButton>("logs.mode.boot", &reopened)->isChecked());
    EXPECT_TRUE(findWidgetById<QCheckBox>("logs.follow", &reopened)->isChecked());
    EXPECT_EQ(findWidgetById<QLineEdit>("logs.search", &reopened)->text(), "warn");
    EXPECT_EQ(state_->logsColorSchemeOverride(), appearance);
    // The second panel is not shown, so isVisible would be false for any of its children.
    // isVisibleTo asks whether the caption would show together with its panel.
    EXPECT_FALSE(findWidgetById<QWidget>("logs.caption", &reopened)->isVisibleTo(&reopened))
        << "no identifier, no caption";
    // Closes the logs again and drains, so no work is left when the fixture destroys the state.
    state_->closeLogs();
    drain(*state_);
}

} // namespace
} // namespace pallinor::test
