// The command output panel over a state without a runtime: placeholders and status, JSON colours and how a
// query takes them away, the scrolling on output changes only, and Close.
#include "app/ui/panels/CommandView.h"

#include "app/ui/kit/LogTextView.h"

#include "app/state/AppStateTestSupport.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace pallinor::test {
namespace {

// Tests run on a state whose panel flag is already on, so that closing has something to turn off.
// Each panel is a local of its test and is therefore destroyed before the state it refers to.
class CommandViewTest : public AppStateTest {
protected:
    void SetUp() override {
        state_ = makeState();
        state_->setShowCommandPanel(true);
    }

    std::unique_ptr<AppState> state_;
};

TEST_F(CommandViewTest, PlaceholderAndStatusFollowTheCommand) {
    CommandView panel(*state_);
    auto* status = findWidgetById<QLabel>("command.status", &panel);
    ASSERT_TRUE(status);
    EXPECT_TRUE(panel.textView()->showsPlaceholder());
    EXPECT_EQ(panel.textView()->placeholderText(), "No command output available");
    EXPECT_EQ(status->text(), "No command output yet");
    // isVisibleTo asks whether the widget would be visible if the panel were; the panel is never
    // shown in this test, so isVisible would be false in any case.
    EXPECT_FALSE(findWidgetById<QWidget>("command.invocation", &panel)->isVisibleTo(&panel));

    // There is still no output at this point, so the placeholder stays and only its wording
    // follows the loading flag.
    state_->setIsLoadingCommand(true);
    state_->setCommandInvocation("docker inspect web");
    EXPECT_EQ(panel.textView()->placeholderText(), "Running command...");
    EXPECT_EQ(status->text(), "Running command...");
    EXPECT_TRUE(findWidgetById<QWidget>("command.invocation", &panel)->isVisibleTo(&panel));
}

TEST_F(CommandViewTest, JSONIsColouredUntilAQueryKeepsOnlySomeOfItsLines) {
    state_->setCommandOutput("[\n  {\n    \"Id\": \"abc\",\n    \"Running\": true,\n    \"Pid\": 42\n  }\n]");
    CommandView panel(*state_);
    panel.resize(500, 400);
    panel.show();
    // The six runs match three keys and three values (a string, a boolean and a number), with none
    // for the brackets.
    EXPECT_EQ(panel.textView()->extraRuns().size(), 6u);
    saveScreenshot(panel, "command-panel-json");

    // The capitals show that the search ignores case.
    QTest::keyClicks(findWidgetById<QLineEdit>("command.search", &panel), "RUNNING");
    EXPECT_EQ(panel.shownText(), "    \"Running\": true,");
    EXPECT_TRUE(panel.textView()->extraRuns().empty()) << "filtered JSON loses its colours";
    // In the one line left, four spaces and a quote take positions 0 to 4, so the seven letters of
    // Running span 5 up to, but not including, 12.
    EXPECT_EQ(panel.textView()->matchRanges(0), (std::vector<std::pair<std::size_t, std::size_t>>{{5, 12}}));

    // The keys are added to the text already in the field, making the query RUNNINGzzz, which no
    // line contains.
    QTest::keyClicks(findWidgetById<QLineEdit>("command.search", &panel), "zzz");
    EXPECT_TRUE(panel.textView()->showsPlaceholder());
}

TEST_F(CommandViewTest, OutputChangesScrollToTheEndAndQueryEditsDoNot) {
    std::string output;
    // Enough lines to overflow a panel 400 high, so that top and bottom are different scroll
    // positions.
    for (int i = 0; i < 300; ++i) {
        output += "row " + std::to_string(i) + "\n";
    }
    state_->setCommandOutput(output);
    CommandView panel(*state_);
    panel.resize(500, 400);
    panel.show();
    QScrollBar* bar = panel.textView()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0) << "the first showing keeps the top";

    state_->setCommandOutput(output + "one more\n");
    EXPECT_TRUE(panel.textView()->isAtBottom());
    // Back to the top by hand, so that a jump caused by typing would be noticed. The query matches
    // all 300 numbered rows, which keeps the filtered text long.
    bar->setValue(0);
    QTest::keyClicks(findWidgetById<QLineEdit>("command.search", &panel), "row");
    EXPECT_EQ(bar->value(), 0);
    // The new last line contains the query too, so it stays among the shown lines.
    state_->setCommandOutput(output + "row again\n");
    EXPECT_TRUE(panel.textView()->isAtBottom()) << "also while a query is entered";
}

// A new command empties the output, then its result arrives whole: an inspection is read from its top.
TEST_F(CommandViewTest, ANewCommandsResultOpensAtItsTop) {
    std::string json = "[\n  {\n";
    for (int i = 0; i < 300; ++i) {
        json += "    \"Key" + std::to_string(i) + "\": " + std::to_string(i) + ",\n";
    }
    // The last key is written outside the loop because a comma after it would make the JSON
    // invalid.
    json += "    \"Last\": true\n  }\n]";
    state_->setCommandOutput("an earlier command's output");
    CommandView panel(*state_);
    panel.resize(500, 400);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // The emptying step makes the difference: output that grows from existing text scrolls to the
    // end, as the test above checks, while text that arrives after an empty output starts at its
    // top.
    state_->setCommandOutput({});
    state_->setCommandOutput(json);
    // The scroll bar is read only when the text view has finished its work and the events posted
    // meanwhile have been handled; earlier its range could still be that of the old text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.textView()->isBusy(); }));
    QCoreApplication::processEvents();
    EXPECT_GT(panel.textView()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(panel.textView()->verticalScrollBar()->value(), 0);
}

TEST_F(CommandViewTest, CloseOnlyHidesThePanelAndAReopenedPanelStartsWithNoQuery) {
    state_->setCommandOutput("done");
    auto panel = std::make_unique<CommandView>(*state_);
    panel->show();
    QTest::keyClicks(findWidgetById<QLineEdit>("command.search", panel.get()), "do");
    // Qt ties key focus and shortcuts to the active window, so Escape is sent only once the panel
    // has become active.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    QTest::keyClick(findWidgetById<QLineEdit>("command.search", panel.get()), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !state_->showCommandPanel(); })) << "Escape closes the panel";
    EXPECT_EQ(state_->commandOutput(), "done");
    // The new panel is constructed before the assignment destroys the old one, so for a moment
    // both are attached to the same state.
    panel = std::make_unique<CommandView>(*state_);
    EXPECT_EQ(findWidgetById<QLineEdit>("command.search", panel.get())->text(), "");
    EXPECT_EQ(panel->shownText(), "done");
}

} // namespace
} // namespace pallinor::test
