// The machines page's settings popover over the fake `container`: where it hangs, what it shows while the settings
// load and after, a fetch that fails or comes late, Save with the edited values or refused, and its closing.
#include "ContainerMachinePageTest.h"

#include "app/ui/containers/ContainerMachineSettingsPopover.h"
#include "app/ui/containers/ContainerMachineSettingsView.h"
#include "support/CaseName.h"
#include "support/ui/Screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

namespace pallinor::test {
namespace {

using ::testing::ElementsAre;

// Exercises the popover that edits a machine's settings through the buttons, row menus and key
// events a user has. A test shows the page, may plan faults for the fake runtime, then picks a row
// and triggers Edit, which starts an inspect of that machine. Checks placed before settle() see
// the popover while the command is still out, and those after it see the answer applied, refused
// or dropped. Saving works the same way through a set command, and the recorded calls show what
// reached the runtime.
class ContainerMachineViewPopoverTest : public ContainerMachinePageTest {
protected:
    ContainerMachineSettingsPopover& popover() const { return *page_->settingsPopover(); }

    // Opens the popover with the Edit button on the machine, then lets its settings arrive.
    void editAndLoad(const std::string& id) const {
        clickRow(id);
        page_->editButton()->click();
        settle();
        // A fatal failure here returns from this helper only, so the calling test still runs its
        // next lines.
        ASSERT_TRUE(popover().hasLoadedSettings());
    }

    // Types as a user would, so the field emits textEdited, which setText() would not. The
    // Backspace clears the selected text first; an empty `text` then sends no keys and leaves the
    // field blank, as the blank_cpus case needs.
    static void retype(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
};

TEST_F(ContainerMachineViewPopoverTest, ItHangsUnderEditAndShowsTheRowsCPUsUntilTheSettingsArrive) {
    ContainerMachineView& page = showPage();
    clickRow("dev");
    page.editButton()->click();
    ASSERT_TRUE(popover().isVisible());
    EXPECT_EQ(popover().width(), ContainerMachineSettingsPopover::popoverWidth);
    // The popover is a window of its own, so its position is in screen coordinates: the button's
    // lower left corner, (0, height), mapped to the screen.
    EXPECT_EQ(popover().pos(), page.editButton()->mapToGlobal(QPoint(0, page.editButton()->height())));
    EXPECT_EQ(popover().titleLabel()->text(), "Edit dev");
    EXPECT_TRUE(popover().loadingLine()->isVisible());
    EXPECT_FALSE(popover().editor()->isEnabled());
    EXPECT_FALSE(popover().saveButton()->isEnabled());
    // Only the CPU count is known from the row at this point; the other settings stay at their
    // defaults until the inspect answers.
    EXPECT_EQ(popover().editSettings(), ContainerMachineSettings{.cpus = "4"});
    EXPECT_TRUE(popover().editor()->isExpanded());

    settle();
    EXPECT_EQ(callsStartingWith({"machine", "inspect", "dev"}).size(), 1u);
    EXPECT_FALSE(popover().loadingLine()->isVisible());
    EXPECT_TRUE(popover().editor()->isEnabled());
    EXPECT_EQ(popover().editSettings().homeMount, "ro") << "the runtime's value replaces the prefilled one";
    EXPECT_TRUE(popover().saveButton()->isEnabled());
}

TEST_F(ContainerMachineViewPopoverTest, TheMenusEditOnAnotherRowSelectsItAndOpensAFreshPopoverForIt) {
    ContainerMachineView& page = showPage();
    editAndLoad("dev");
    triggerMenuItem("old", "Edit");
    EXPECT_EQ(page.selectedMachineID(), "old");
    ASSERT_TRUE(popover().isPresented());
    EXPECT_EQ(popover().titleLabel()->text(), "Edit old");
    // The row of "old" shows a dash for its CPUs, and the prefill must turn that mark into an
    // empty value instead of copying it.
    EXPECT_EQ(popover().editSettings().cpus, "") << "the unreported mark is no value";
    // The settings loaded for "dev" a moment ago must not count as loaded for "old".
    EXPECT_FALSE(popover().hasLoadedSettings());
    settle();
    EXPECT_EQ(popover().editSettings().cpus, "2");
}

TEST_F(ContainerMachineViewPopoverTest, SettingsThatCannotBeReadLeaveThePopoverOpenWithSaveDisabled) {
    showPage();
    setFaults(Json::array({fault({"machine", "inspect"}, 1, "Error: not readable\n")}));
    clickRow("dev");
    page_->editButton()->click();
    settle();
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Machine Settings Failed");
    EXPECT_TRUE(popover().isPresented());
    EXPECT_FALSE(popover().isLoadingSettings());
    EXPECT_TRUE(popover().editor()->isEnabled());
    // Save depends on settings having arrived, not just on the loading having ended, so it stays
    // off although the editor is enabled again.
    EXPECT_FALSE(popover().saveButton()->isEnabled());
    popover().cancelButton()->click();
    EXPECT_FALSE(popover().isPresented());
    EXPECT_FALSE(popover().isVisible());
}

TEST_F(ContainerMachineViewPopoverTest, AFetchThatEndsAfterTheSelectionMovedIsDropped) {
    ContainerMachineView& page = showPage();
    // The delay keeps the inspect of "dev" out long enough for the selection to move before it
    // answers.
    setFaults(Json::array({{{"argvPrefix", {"machine", "inspect", "dev"}}, {"delayMs", 200}, {"once", true}}}));
    clickRow("dev");
    page.editButton()->click();
    clickRow("build");
    EXPECT_FALSE(popover().isPresented()) << "a change of selection closes the popover";
    settle();
    // The late result is dropped before it touches even the loading flag, so the closed popover
    // still reads as loading, with the 4 CPUs taken from the row.
    EXPECT_TRUE(popover().isLoadingSettings()) << "the dropped result changes nothing";
    EXPECT_EQ(popover().editSettings().cpus, "4");

    // The first delay was planned for one call and is used up, so the second half plans it again.
    setFaults(Json::array({{{"argvPrefix", {"machine", "inspect", "dev"}}, {"delayMs", 200}, {"once", true}}}));
    triggerMenuItem("dev", "Edit");
    triggerMenuItem("build", "Edit");
    settle();
    // One inspect of "dev" from each half: dropping a result does not mean that the command was
    // never started.
    EXPECT_EQ(callsStartingWith({"machine", "inspect", "dev"}).size(), 2u);
    EXPECT_EQ(popover().titleLabel()->text(), "Edit build");
    EXPECT_EQ(popover().editSettings().cpus, "2") << "dev's late settings stay out of build's popover";
    EXPECT_TRUE(popover().hasLoadedSettings());
}

TEST_F(ContainerMachineViewPopoverTest, SaveWritesTheEditedValuesAndClosesOnlyOnSuccess) {
    showPage();
    editAndLoad("dev");
    retype(popover().editor()->cpusField(), "6");
    retype(popover().editor()->memoryField(), "8g");
    Json refusal = fault({"machine", "set"}, 1, "Error: refused\n");
    // The delay leaves time to look at the page while the save is running, before the refusal
    // arrives.
    refusal["delayMs"] = 300;
    setFaults(Json::array({refusal}));
    popover().saveButton()->click();
    EXPECT_TRUE(state->isLoading());
    EXPECT_FALSE(popover().saveButton()->isEnabled()) << "a save in flight holds off a second one";
    settle();
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Machine Settings Failed");
    EXPECT_TRUE(popover().isPresented()) << "a failed save keeps the edited values open";
    EXPECT_EQ(popover().editSettings().cpus, "6");

    state->setActiveError(std::nullopt);
    // An empty plan removes the refusal, so the same edited values can now be saved by a second
    // click.
    setFaults(Json::array());
    popover().saveButton()->click();
    settle();
    // The last call is the one that succeeded. It carries all the settings: the two edited ones,
    // and the home mount and virtualization just as the inspect reported them.
    EXPECT_THAT(
        callsStartingWith({"machine", "set"}).back(),
        ElementsAre("machine", "set", "--name", "dev", "cpus=6", "memory=8g", "home-mount=ro", "virtualization=false"));
    EXPECT_FALSE(popover().isPresented());
    EXPECT_FALSE(popover().isVisible());
}

struct SaveCase {
    std::string name;
    QString cpus;
    QString memory;
    bool enabled;
};

// A class of its own keeps the parameter away from the plain tests, where GetParam() would have no
// value to return.
class ContainerMachineViewPopoverSaveTest : public ContainerMachineViewPopoverTest,
                                            public ::testing::WithParamInterface<SaveCase> {};

TEST_P(ContainerMachineViewPopoverSaveTest, SaveFollowsTheCPUAndMemoryChecks) {
    showPage();
    editAndLoad("dev");
    retype(popover().editor()->cpusField(), GetParam().cpus);
    retype(popover().editor()->memoryField(), GetParam().memory);
    EXPECT_EQ(popover().saveButton()->isEnabled(), GetParam().enabled);
    // Closing the group must not lift the checks: "4a" keeps Save disabled even when the group
    // that holds its field is closed.
    popover().editor()->setExpanded(false);
    popover().sync();
    EXPECT_EQ(popover().saveButton()->isEnabled(), GetParam().enabled) << "also with the group closed";
}

// Blank CPUs pass but "4a" does not. Memory passes as digits alone or with one unit letter in
// either case, so "4096", "2G" and "2g" are accepted and "2GB" is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContainerMachineViewPopoverSaveTest,
    ::testing::Values(SaveCase{"digits", "4", "2G", true}, SaveCase{"a_letter_in_the_cpus", "4a", "2G", false},
                      SaveCase{"blank_cpus", "", "2G", true}, SaveCase{"a_lower_case_unit", "4", "2g", true},
                      SaveCase{"plain_digits", "4", "4096", true}, SaveCase{"a_two_letter_unit", "4", "2GB", false}),
    CaseName{});

TEST_F(ContainerMachineViewPopoverTest, WhenTheSearchHidesTheMachineTheTitleSaysMachineAndSaveDoesNothing) {
    showPage();
    editAndLoad("dev");
    page_->searchField()->setText("old");
    EXPECT_EQ(popover().titleLabel()->text(), "Edit Machine");
    // Called directly so that the check does not depend on the button's state. Settling afterwards
    // gives a wrongly started command the time to be recorded.
    popover().saveMachineSettings();
    settle();
    EXPECT_TRUE(callsStartingWith({"machine", "set"}).empty());
}

TEST_F(ContainerMachineViewPopoverTest, EscapeOrAnyHidingClosesIt) {
    showPage();
    editAndLoad("dev");
    QTest::keyClick(&popover(), Qt::Key_Escape);
    EXPECT_FALSE(popover().isPresented());
    page_->editButton()->click();
    settle();
    ASSERT_TRUE(popover().isPresented());
    // Hiding without any button or key must reset the presented state too, or the popover would
    // count as open while nobody sees it.
    popover().hide();
    EXPECT_FALSE(popover().isPresented()) << "a click outside hides a popup without asking";
}

TEST_F(ContainerMachineViewPopoverTest, ScreenshotOfThePageWithItsPopoverOpen) {
    ContainerMachineView& page = showPage();
    editAndLoad("dev");
    QPixmap picture = page.grab();
    {
        // Grabbing the page leaves out the popover, which is a separate window, so it is painted
        // on at its place relative to the page. The block ends the painter before the picture is
        // handed to the label.
        QPainter painter(&picture);
        painter.drawPixmap(page.mapFromGlobal(popover().pos()), popover().grab());
    }
    QLabel shown;
    shown.setPixmap(picture);
    shown.resize(picture.size());
    EXPECT_FALSE(saveScreenshot(shown, "machines-page-settings-popover").empty());
}

} // namespace
} // namespace pallinor::test
