// The volume create sheet opened from the volumes page over the fake `container` (which lists the volume "data"):
// its name and size checks as typed, the checkboxes that decide what is sent, and the exact command of a Create.
#include "ContainerScreensTest.h"

#include "app/ui/containernetworks/ContainerVolumeListView.h"
#include "app/ui/containernetworks/ContainerVolumeNewView.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ListEditor.h"
#include "support/ui/Screenshot.h"

#include <QCheckBox>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

namespace pallinor::test {
namespace {

using Words = std::vector<std::string>;

class ContainerVolumeNewViewTest : public ContainerScreensTest {
protected:
    ContainerVolumeNewView& openSheet() {
        ContainerVolumeListView& page = showPage<ContainerVolumeListView>(SidebarItem::volume);
        return openCreateSheet<ContainerVolumeNewView>(page);
    }

    // A hidden label counts as an empty string whatever text it still holds, so comparing with ""
    // checks that the user sees no message. A widget is also not visible while its parent is
    // hidden, so the sheet has to be on screen for the result to mean anything.
    static std::string shownMessage(const InlineErrorLabel* label) {
        return label->isVisible() ? label->text().toStdString() : "";
    }
};

TEST_F(ContainerVolumeNewViewTest, AFreshSheetShowsNoMessagesOneBlankLabelRowAndNoCreate) {
    ContainerVolumeNewView& sheet = openSheet();
    EXPECT_EQ(shownMessage(sheet.nameMessage()), "");
    EXPECT_EQ(sheet.sizeCheckBox()->text(), "Size (optional)");
    EXPECT_EQ(sheet.driverOptCheckBox()->text(), "Driver Option (optional)");
    EXPECT_FALSE(sheet.sizeField()->isVisible());
    EXPECT_FALSE(sheet.driverOptField()->isVisible());
    // One blank row reads as a list holding one empty string, not as an empty list.
    EXPECT_EQ(sheet.labelEditor()->values(), std::vector<std::string>{""});
    EXPECT_TRUE(sheet.labelEditor()->removeButtons().at(0)->isVisible());
    EXPECT_FALSE(sheet.createButton()->isEnabled());
    // From here on the sheet is filled in so that the screenshot shows the size field open with
    // its text.
    type(sheet.nameField(), "cache");
    sheet.sizeCheckBox()->click();
    type(sheet.sizeField(), "10G");
    EXPECT_EQ(sheet.sizeCheckBox()->text(), "Size (enabled)");
    saveScreenshot(sheet, "container-volume-create-sheet");
}

TEST_F(ContainerVolumeNewViewTest, TheNameIsCheckedAgainstTheListedVolumesAsTyped) {
    ContainerVolumeNewView& sheet = openSheet();
    // Blanks alone bring up the message, while a field cleared to nothing shows none. Create stays
    // disabled for the empty name all the same, so the absence of a message does not mean the name
    // is accepted.
    type(sheet.nameField(), "   ");
    EXPECT_EQ(shownMessage(sheet.nameMessage()), "Volume name cannot be empty");
    clearByKeys(sheet.nameField());
    EXPECT_EQ(shownMessage(sheet.nameMessage()), "");
    EXPECT_FALSE(sheet.createButton()->isEnabled());

    // The blanks around the name do not hide the clash: " data " is compared as "data", which the
    // fake already lists.
    type(sheet.nameField(), " data ");
    EXPECT_EQ(shownMessage(sheet.nameMessage()), "Volume name already exists");
    EXPECT_FALSE(sheet.createButton()->isEnabled());
    clearByKeys(sheet.nameField());
    type(sheet.nameField(), "Data");
    EXPECT_EQ(shownMessage(sheet.nameMessage()), "");
    EXPECT_TRUE(sheet.createButton()->isEnabled()) << "names compare case-sensitively";
}

TEST_F(ContainerVolumeNewViewTest, SizesOfOtherFormsAreRefusedAndKeepCreateDisabledWhileHidden) {
    ContainerVolumeNewView& sheet = openSheet();
    type(sheet.nameField(), "cache");
    sheet.sizeCheckBox()->click();
    // The refused forms are a lower-case unit, a fraction, a two-letter unit and a leading blank.
    // The last one shows that a size, unlike the name, is not trimmed before its check.
    for (const char* typed : {"10g", "1.5G", "10GB", " 10G"}) {
        clearByKeys(sheet.sizeField());
        type(sheet.sizeField(), QString::fromUtf8(typed));
        EXPECT_EQ(shownMessage(sheet.sizeMessage()), "Invalid size format (e.g., 100, 100M, 1G, 2T)") << typed;
        EXPECT_FALSE(sheet.createButton()->isEnabled()) << typed;
    }
    // A size without a unit passes, and so does an empty or all-blank field, even with the box
    // ticked: the size is optional and blank text counts as none given.
    for (const char* typed : {"10G", "100", "", "  "}) {
        clearByKeys(sheet.sizeField());
        type(sheet.sizeField(), QString::fromUtf8(typed));
        EXPECT_EQ(shownMessage(sheet.sizeMessage()), "") << typed;
        EXPECT_TRUE(sheet.createButton()->isEnabled()) << typed;
    }

    // The invalid text goes in while the box is ticked, then the box is unticked. Field and
    // message disappear, yet Create remains disabled until the box is ticked again and the text is
    // cleared.
    clearByKeys(sheet.sizeField());
    type(sheet.sizeField(), "abc");
    sheet.sizeCheckBox()->click();
    EXPECT_FALSE(sheet.sizeField()->isVisible());
    EXPECT_FALSE(sheet.sizeMessage()->isVisible());
    EXPECT_FALSE(sheet.createButton()->isEnabled()) << "the hidden size's message still counts";
    sheet.sizeCheckBox()->click();
    EXPECT_EQ(sheet.sizeField()->text(), "abc") << "unticking keeps the text";
    clearByKeys(sheet.sizeField());
    EXPECT_TRUE(sheet.createButton()->isEnabled());
}

TEST_F(ContainerVolumeNewViewTest, CreateSendsTheTickedTrimmedValuesThenListsAndRecordsTheVolume) {
    ContainerVolumeNewView& sheet = openSheet();
    type(sheet.nameField(), "  new-vol  ");
    sheet.driverOptCheckBox()->click();
    type(sheet.driverOptField(), " a=b ");
    sheet.sizeCheckBox()->click();
    type(sheet.sizeField(), "10G");
    // The first row is the blank one a fresh sheet starts with. The cast is unchecked, so it
    // relies on the label editor's rows being line edit fields.
    type(static_cast<LineEditListField*>(sheet.labelEditor()->fields()[0])->lineEdit(), "env=test");
    sheet.createButton()->click();
    settle();
    // Exactly one create call is expected, with its words in this order: labels, driver option,
    // size, and the name last. The name "  new-vol  " and the option " a=b " arrive without their
    // outer blanks.
    EXPECT_THAT(callsStartingWith({"volume", "create"}),
                ::testing::ElementsAre(
                    Words{"volume", "create", "--label", "env=test", "--opt", "a=b", "-s", "10G", "new-vol"}));
    // The rows are read after settle, so the new volume can only be found if the creation also
    // brought the list up to date.
    const std::vector<VolumeRow>& rows = state->volumes();
    const auto created =
        std::find_if(rows.begin(), rows.end(), [](const VolumeRow& row) { return row.name == "new-vol"; });
    // Stops the test when the row is missing, since the next line dereferences the iterator.
    ASSERT_NE(created, rows.end());
    EXPECT_EQ(created->creatorCommand, ObjectCreatorCommand::container);
    EXPECT_FALSE(state->isLoading());
    // The page has let go of its sheet by now, so checks after settle go through page_ and not
    // through the sheet reference.
    EXPECT_EQ(page_->createSheet(), nullptr);
}

TEST_F(ContainerVolumeNewViewTest, UntickedAndBlankValuesAreNotSent) {
    // The two sheets swap the cases: the first has a valid size that is unticked and a ticked but
    // blank driver option, the second a ticked but blank size and an unticked option. Neither
    // value may reach the command.
    ContainerVolumeNewView& first = openSheet();
    type(first.nameField(), "plain");
    first.sizeCheckBox()->click();
    type(first.sizeField(), "5G");
    first.sizeCheckBox()->click();
    first.driverOptCheckBox()->click();
    type(first.driverOptField(), "  ");
    first.createButton()->click();
    settle();

    // The first sheet closed with its Create, so a new one is opened from the same page, which
    // page_ still holds.
    ContainerVolumeNewView& second = openCreateSheet<ContainerVolumeNewView>(*page_);
    type(second.nameField(), "other");
    second.sizeCheckBox()->click();
    type(second.sizeField(), "   ");
    second.driverOptCheckBox()->click();
    type(second.driverOptField(), "a=b");
    second.driverOptCheckBox()->click();
    second.createButton()->click();
    settle();
    // Both calls end up with the name alone. The blank label row of each sheet adds no "--label"
    // either.
    EXPECT_THAT(callsStartingWith({"volume", "create"}),
                ::testing::ElementsAre(Words{"volume", "create", "plain"}, Words{"volume", "create", "other"}));
}

TEST_F(ContainerVolumeNewViewTest, AFailedCreationAlertsWithTheBackendsTextAndCloses) {
    // Only calls beginning with "volume create" fail, so the page can still load its list.
    setFaults(Json::array({{{"argvPrefix", {"volume", "create"}}, {"exit", 2}, {"stderr", "Error: disk full\n"}}}));
    ContainerVolumeNewView& sheet = openSheet();
    type(sheet.nameField(), "full");
    // Counted after the sheet is open, because loading the page lists the volumes too. An equal
    // count later proves that the failed creation did not list them again.
    const std::size_t listsBefore = callsStartingWith({"volume", "ls"}).size();
    sheet.createButton()->click();
    settle();
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Volume Creation Failed");
    // The trailing newline of the error output is not part of the alert's message.
    EXPECT_EQ(state->activeError()->message, "Error: disk full");
    EXPECT_EQ(callsStartingWith({"volume", "ls"}).size(), listsBefore);
    EXPECT_FALSE(state->isLoading());
    EXPECT_EQ(page_->createSheet(), nullptr);
}

} // namespace
} // namespace pallinor::test
