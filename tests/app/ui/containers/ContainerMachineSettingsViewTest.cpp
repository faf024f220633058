// The machine settings editor in a real offscreen window: the CPU and memory messages as typed, the home mount's
// default entry with and without the restart notice, and the group closed and opened again.
#include "app/ui/containers/ContainerMachineSettingsView.h"

#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ValuePicker.h"
#include "support/CaseName.h"

#include <QCheckBox>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pallinor::test {
namespace {

// The editor as a caller holds it: the caller's value follows every edit.
class MachineSettingsEditor {
public:
    // The value is handed over before the connection is made, so "value" changes through edits
    // alone. The group is opened because messages in a closed group are not visible.
    explicit MachineSettingsEditor(bool showsRestartNotice, const ContainerMachineSettings& initial = {})
        : view(std::make_unique<ContainerMachineSettingsView>(showsRestartNotice, nullptr))
        , value(initial) {
        view->setSettings(value);
        view->setExpanded(true);
        // The view is the connection's context and belongs to this object, so the slot ends with
        // it. The slot captures this object's address, so the object must not be moved.
        QObject::connect(view.get(), &ContainerMachineSettingsView::settingsEdited, view.get(),
                         [this](const ContainerMachineSettings& edited) { value = edited; });
        view->resize(480, 420);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    std::unique_ptr<ContainerMachineSettingsView> view;
    // Starts as the initial settings and is then replaced whole by each reported edit.
    ContainerMachineSettings value;
};

// An empty result means that nothing is seen, even if a hidden label still holds a text.
std::string shownMessage(const InlineErrorLabel* label) {
    return label->isVisible() ? label->text().toStdString() : "";
}

struct MessageCase {
    std::string name;
    // Chooses the field typed into; the other one must stay without a message.
    bool memory; // else the CPUs field
    QString typed;
    std::string message;
};

void PrintTo(const MessageCase& test, std::ostream* out) {
    *out << test.name;
}

class MachineSettingsMessageTest : public ::testing::TestWithParam<MessageCase> {};

// The message comes from checking the text, but the text itself is neither trimmed nor corrected:
// " 4" is stored with its blank and still called wrong.
TEST_P(MachineSettingsMessageTest, ShowsTheFieldsMessageAndKeepsTheTextAsTyped) {
    const MessageCase& test = GetParam();
    MachineSettingsEditor editor(false);
    ContainerMachineSettingsView& view = *editor.view;
    MachineSettingsEditor::type(test.memory ? view.memoryField() : view.cpusField(), test.typed);
    EXPECT_EQ(test.memory ? editor.value.memory : editor.value.cpus, test.typed.toStdString());
    EXPECT_EQ(shownMessage(test.memory ? view.memoryMessage() : view.cpusMessage()), test.message);
    EXPECT_EQ(shownMessage(test.memory ? view.cpusMessage() : view.memoryMessage()), "");
}

const std::string cpusMessage = "CPUs must be a whole number";
const std::string memoryMessage = "Memory must look like 2G, 8G, or 4096";

// Blanks alone count as unset in both fields. Memory takes digits with one unit letter in either
// case, or digits alone: "2g" and "4096" pass, while "2GB", "1.5G" and a lone "G" do not.
const std::vector<MessageCase> messageCases{
    {"cpus_whole_number", false, "4", ""},
    {"cpus_leading_blank", false, " 4", cpusMessage},
    {"cpus_fraction", false, "4.5", cpusMessage},
    {"cpus_only_blanks", false, "   ", ""},
    {"memory_lower_case_unit", true, "2g", ""},
    {"memory_upper_case_unit", true, "2G", ""},
    {"memory_bytes", true, "4096", ""},
    {"memory_two_letter_unit", true, "2GB", memoryMessage},
    {"memory_fraction", true, "1.5G", memoryMessage},
    {"memory_lone_unit", true, "G", memoryMessage},
    {"memory_only_blanks", true, "  ", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, MachineSettingsMessageTest, ::testing::ValuesIn(messageCases), CaseName());

struct NoticeCase {
    std::string name;
    bool showsRestartNotice;
    // What the caller's value must hold after the default entry is chosen.
    std::string defaultHomeMount;
};

void PrintTo(const NoticeCase& test, std::ostream* out) {
    *out << test.name;
}

class MachineSettingsNoticeTest : public ::testing::TestWithParam<NoticeCase> {};

// Starting from "ro" makes the choice of the default entry a real change, which the editor then
// reports.
TEST_P(MachineSettingsNoticeTest, TheNoticeLeadsTheGroupAndDecidesWhatTheDefaultHomeMountStores) {
    const NoticeCase& test = GetParam();
    MachineSettingsEditor editor(test.showsRestartNotice, {.homeMount = "ro"});
    ContainerMachineSettingsView& view = *editor.view;
    // The notice must be the first item of the group; without it the first item is the row that
    // holds the CPUs field.
    QWidget* first = view.content()->layout()->itemAt(0)->widget();
    if (test.showsRestartNotice) {
        ASSERT_NE(view.restartNotice(), nullptr);
        EXPECT_EQ(first, view.restartNotice());
        EXPECT_TRUE(view.restartNotice()->isVisible());
    } else {
        EXPECT_EQ(view.restartNotice(), nullptr);
        EXPECT_EQ(first, view.cpusField()->parentWidget());
    }
    ValuePicker* picker = view.homeMountPicker();
    EXPECT_EQ(picker->currentText(), "Read only (ro)");
    picker->setFocus();
    // Home picks the first entry and End, further down, the last one. The first reads "Use default
    // (rw)" in both modes, but its stored value differs.
    QTest::keyClick(picker, Qt::Key_Home);
    EXPECT_EQ(picker->currentText(), "Use default (rw)");
    EXPECT_EQ(editor.value.homeMount, test.defaultHomeMount);
    QTest::keyClick(picker, Qt::Key_End);
    EXPECT_EQ(editor.value.homeMount, "none");
}

// When creating, the default is stored as an empty text, meaning no choice. With the restart
// notice it is stored as "rw", an explicit value.
const std::vector<NoticeCase> noticeCases{
    {"creating", false, ""},
    {"editing", true, "rw"},
};

INSTANTIATE_TEST_SUITE_P(Table, MachineSettingsNoticeTest, ::testing::ValuesIn(noticeCases), CaseName());

// Follows one value through showing, editing, closing and reopening, and at last being replaced by
// the caller.
TEST(ContainerMachineSettingsViewTest, ShowsTheCallersValueAndKeepsValuesAndMessagesAcrossClosing) {
    const ContainerMachineSettings fetched{
        .cpus = "4", .memory = "8G", .homeMount = "none", .virtualization = true, .kernel = "/k"};
    MachineSettingsEditor editor(true, fetched);
    ContainerMachineSettingsView& view = *editor.view;
    EXPECT_EQ(view.cpusField()->text(), "4");
    EXPECT_EQ(view.memoryField()->text(), "8G");
    EXPECT_EQ(view.homeMountPicker()->currentText(), "Do not mount (none)");
    EXPECT_TRUE(view.virtualizationToggle()->isChecked());
    EXPECT_EQ(view.kernelField()->text(), "/k");

    // Typed after the "4" already there, giving "4x", an invalid value that must survive the
    // closing.
    MachineSettingsEditor::type(view.cpusField(), "x");
    view.virtualizationToggle()->click();
    // Virtualization is left out of the expected value because the click has turned it off.
    EXPECT_EQ(editor.value,
              (ContainerMachineSettings{.cpus = "4x", .memory = "8G", .homeMount = "none", .kernel = "/k"}));

    // Made after the constructor has opened the group, so it counts just the two clicks below.
    QSignalSpy toggles(&view, &ContainerMachineSettingsView::expandedChanged);
    view.disclosureButton()->click();
    EXPECT_FALSE(view.content()->isVisible());
    view.disclosureButton()->click();
    EXPECT_TRUE(view.content()->isVisible());
    ASSERT_EQ(toggles.size(), 2);
    // The first index is the signal, the second its argument: closed first, then open.
    EXPECT_FALSE(toggles[0][0].toBool());
    EXPECT_TRUE(toggles[1][0].toBool());
    EXPECT_EQ(view.cpusField()->text(), "4x");
    EXPECT_FALSE(view.virtualizationToggle()->isChecked());
    EXPECT_EQ(shownMessage(view.cpusMessage()), cpusMessage);

    // The caller's own changes are shown without being reported back as edits.
    QSignalSpy edits(&view, &ContainerMachineSettingsView::settingsEdited);
    // Clears the settings and closes the group from the caller's side; both really change, yet
    // neither spy may count anything.
    view.setSettings({});
    view.setExpanded(false);
    EXPECT_EQ(view.cpusField()->text(), "");
    // Compares the text, since in a closed group the label would be invisible in any case.
    EXPECT_EQ(view.cpusMessage()->text(), "");
    EXPECT_FALSE(view.isExpanded());
    EXPECT_EQ(edits.size(), 0);
    EXPECT_EQ(toggles.size(), 2);
}

} // namespace
} // namespace pallinor::test
