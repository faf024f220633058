// The machines page's command bar over the fake `container`: a blank command is never sent and shows the field's
// cue (a flash, or with reduce motion "Command required" until the text changes), TTY forces Interactive, a
// captured run fills the command panel and can be repeated, and a TTY run opens one terminal through the real
// launchers (a recording x-terminal-emulator script first on PATH).
#include "ContainerMachinePageTest.h"
#include "RecordingTerminal.h"

#include "app/terminal/TerminalConfig.h"
#include "app/ui/containers/ContainerMachineCommandBar.h"
#include "app/ui/kit/CommandField.h"
#include "support/ui/ScopedDisplayOptions.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <optional>

namespace pallinor::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Adds a recording terminal to the page fixture, so a test can tell a run captured in the panel
// from one handed to a terminal.
class ContainerMachineViewCommandBarTest : public ContainerMachinePageTest {
protected:
    void SetUp() override {
        ContainerMachinePageTest::SetUp();
        // Made only after the base set-up has run, and taken down before the base in TearDown. The
        // optional allows for this order.
        terminal_.emplace(tempPath());
    }

    void TearDown() override {
        terminal_.reset();
        ContainerMachinePageTest::TearDown();
    }

    // Valid only after showPage(), which creates the page.
    ContainerMachineCommandBar& bar() const { return *page_->commandBar(); }

    std::vector<std::string> terminalLines() const { return terminal_->lines(); }

private:
    std::optional<RecordingTerminal> terminal_;
};

// The same blank command is tried twice: first with motion, where the cue ends by itself, then
// with reduced motion, where it stays until the text changes.
TEST_F(ContainerMachineViewCommandBarTest, ABlankCommandIsNeverSentAndFlashesTheFieldOrKeepsItsTextCue) {
    showPage();
    clickRow("dev");
    QLineEdit* field = bar().commandField()->lineEdit();
    field->setText("  \n ");
    QTest::mouseClick(bar().runCommandButton(), Qt::LeftButton);
    EXPECT_TRUE(bar().commandField()->isShowingError());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(bar().commandField()->requiredLine()->isVisible());
    // Waits for the end of the flash, so the second half starts without a cue left from the first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar().commandField()->isShowingError(); }, 5000));

    // Holds for the rest of the test and ends with the scope.
    const ScopedDisplayOptions steady({.reduceMotion = true});
    QTest::mouseClick(bar().runCommandButton(), Qt::LeftButton);
    // Twice the flash's length: a cue that was merely flashing would be gone by now.
    QTest::qWait(2 * CommandField::errorFlashMilliseconds);
    EXPECT_TRUE(bar().commandField()->isShowingError()) << "no flash with reduce motion";
    EXPECT_TRUE(bar().commandField()->requiredLine()->isVisible());
    QTest::keyClicks(field, "x");
    EXPECT_FALSE(bar().commandField()->isShowingError());
    EXPECT_FALSE(bar().commandField()->requiredLine()->isVisible());
    // Gives a wrongly started run time to be recorded before its absence is checked.
    settle();
    EXPECT_TRUE(callsStartingWith({"machine", "run"}).empty());
}

// Interactive is turned off first, so that its being on can only come from TTY. Turning TTY off
// frees the box but does not bring back the earlier choice.
TEST_F(ContainerMachineViewCommandBarTest, TTYTurnsInteractiveOnAndDisablesItUntilItIsTurnedOff) {
    showPage();
    clickRow("dev");
    bar().interactiveCheckBox()->setChecked(false);
    bar().ttyCheckBox()->setChecked(true);
    EXPECT_TRUE(bar().interactiveCheckBox()->isChecked());
    EXPECT_FALSE(bar().interactiveCheckBox()->isEnabled());
    bar().ttyCheckBox()->setChecked(false);
    EXPECT_TRUE(bar().interactiveCheckBox()->isChecked());
    EXPECT_TRUE(bar().interactiveCheckBox()->isEnabled());
}

TEST_F(ContainerMachineViewCommandBarTest, ACapturedRunFillsThePanelAndATerminalRunOpensOneTerminal) {
    state->setSelectedTerminalBundleID(std::string(terminalBundleID));
    showPage();
    clickRow("dev");
    QLineEdit* field = bar().commandField()->lineEdit();
    field->setText("  echo hi  ");
    // Without this the captured run would not match the expected words, which have no
    // --interactive.
    bar().interactiveCheckBox()->setChecked(false);
    QTest::mouseClick(bar().runCommandButton(), Qt::LeftButton);
    settle();
    // A second click with nothing retyped; it works because the first run left the field's text
    // alone.
    QTest::mouseClick(bar().runCommandButton(), Qt::LeftButton);
    settle();
    EXPECT_THAT(callsStartingWith({"machine", "run"}),
                ElementsAre(ElementsAre("machine", "run", "--name", "dev", "--", "echo", "hi"),
                            ElementsAre("machine", "run", "--name", "dev", "--", "echo", "hi")))
        << "the trimmed command, sent again unchanged";
    EXPECT_EQ(field->text(), "  echo hi  ") << "the field keeps what was typed";
    EXPECT_EQ(state->commandOutput(), "hi");
    EXPECT_TRUE(state->showCommandPanel());

    // Also turns Interactive back on, so the terminal line has --interactive besides --tty.
    bar().ttyCheckBox()->setChecked(true);
    QTest::mouseClick(bar().runCommandButton(), Qt::LeftButton);
    settle();
    // The terminal script is a process of its own, so its line can arrive after the app's tasks
    // have ended.
    EXPECT_TRUE(waitUntil([this] { return !terminalLines().empty(); }));
    ASSERT_EQ(terminalLines().size(), 1u);
    EXPECT_THAT(terminalLines().front(), HasSubstr("container machine run --name dev --tty --interactive -- echo hi"));
    EXPECT_FALSE(state->activeError());
}

} // namespace
} // namespace pallinor::test
