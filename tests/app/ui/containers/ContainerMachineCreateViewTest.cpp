// The machine create sheet over the fake `container`, opened by a presentation flag as the machines page opens
// it: the argument lists a Create sends for a table of inputs, the messages as typed, when Create is offered, the
// creator recorded after the refresh, and how a refused, a slow and an unavailable creation end.
#include "app/ui/containers/ContainerMachineCreateView.h"
#include "app/ui/containers/ContainerMachineSettingsView.h"

#include "app/container/ContainerBackend.h"
#include "app/state/FakeContainerStateTest.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SheetBinding.h"
#include "app/ui/kit/ValuePicker.h"
#include "support/CaseName.h"
#include "support/ui/Screenshot.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace pallinor::test {
namespace {

using Words = std::vector<std::string>;

// Each test reaches the sheet through openSheet(), drives it with the keyboard and button helpers,
// waits in settle(), then judges the outcome by the words the fake recorded and by the state's own
// list of machines.
class ContainerMachineCreateViewTest : public FakeContainerStateTest {
protected:
    void TearDown() override {
        // The window goes first, taking the sheet with it, so a creation still running ends with
        // no sheet alive. The base tear-down comes last because the sheet and its tasks use the
        // state.
        window_.reset();
        EXPECT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        FakeContainerStateTest::TearDown();
    }

    // Loads the machines page's list, then opens the sheet over a window by setting the flag.
    ContainerMachineCreateView& openSheet() {
        // Window and binding are built by the first call only. A second call in the same test
        // presents a new sheet over the same window and does not refresh the list again.
        if (!window_) {
            state->selectMenu(SidebarItem::machine, false);
            QCoro::waitFor(state->refreshCurrentMenu(true));
            drain(*state);
            window_ = std::make_unique<QWidget>();
            window_->resize(900, 800);
            window_->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
            // The first callback lets the binding read the flag and the second lets it clear the
            // flag, so the flag alone decides whether a sheet is up.
            binding_ = new SheetBinding(
                window_.get(), [this] { return presented_; }, [this] { presented_ = false; },
                [this](QWidget* window) {
                    // A creation can outlive its sheet and even the window, so the closing
                    // callback holds a guarded pointer and does nothing once the binding is gone.
                    QPointer<SheetBinding> binding(binding_);
                    return new ContainerMachineCreateView(
                        *state,
                        [this, binding] {
                            if (binding) {
                                presented_ = false;
                                binding->sync();
                            }
                        },
                        window);
                });
        }
        // The flag is a plain bool that announces no change, so each change needs a sync() before
        // the sheet appears or goes.
        presented_ = true;
        binding_->sync();
        auto* sheet = qobject_cast<ContainerMachineCreateView*>(binding_->sheet());
        EXPECT_NE(sheet, nullptr);
        return *sheet;
    }

    // Needs an earlier openSheet(), which creates the binding.
    bool sheetIsOpen() const { return binding_->sheet() != nullptr; }

    // Screen tasks are drained before the state's, so work they leave to the state is waited for
    // as well. A failed assertion here leaves only this helper, not the calling test.
    void settle() const {
        ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        drain(*state);
    }

    // Appends to what the field holds: the cursor moves to the end and nothing stays selected.
    // Typing "alpine" and then "-later" gives "alpine-later".
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->end(false);
        QTest::keyClicks(field, text);
    }

    // Chooses the entry by the keyboard, as a user does.
    static void choose(ValuePicker* picker, int index) {
        // Home goes to entry 0 whatever was chosen before, so the index is absolute: 2 means Home,
        // Down, Down, and 0 means Home alone.
        picker->setFocus();
        QTest::keyClick(picker, Qt::Key_Home);
        for (int step = 0; step < index; ++step) {
            QTest::keyClick(picker, Qt::Key_Down);
        }
    }

    // The button toggles, so it is clicked only while the group is closed; a click on an open
    // group would close it.
    static void openSettings(ContainerMachineCreateView& sheet) {
        if (!sheet.settingsEditor()->isExpanded()) {
            sheet.settingsEditor()->disclosureButton()->click();
        }
    }

    // Returns the matching calls whole, in recorded order. The size test comes first because
    // std::equal would otherwise read past the end of a call shorter than the prefix.
    std::vector<Words> callsStartingWith(const Words& words) const {
        std::vector<Words> found;
        for (const Words& call : recordedCalls()) {
            if (call.size() >= words.size() && std::equal(words.begin(), words.end(), call.begin())) {
                found.push_back(call);
            }
        }
        return found;
    }

    // Searches the state's list, not the fake's model, so a machine made by a command is found
    // only after the state has refreshed.
    std::optional<MachineRow> listedMachine(const std::string& id) const {
        for (const MachineRow& row : state->machines()) {
            if (row.id == id) {
                return row;
            }
        }
        return std::nullopt;
    }

    // Changes only the fake's model. Call it before openSheet(), whose refresh carries the empty
    // list into the state.
    void removeEveryMachine() const {
        changeState([](Json& model) { model["machines"] = Json::array(); });
    }

private:
    // Made by the first openSheet() and kept until TearDown, also while no sheet is shown.
    std::unique_ptr<QWidget> window_;
    // Becomes null by itself when the binding is destroyed, which is what the closing callback
    // checks.
    QPointer<SheetBinding> binding_;
    // Set by openSheet(); cleared by the binding's own callback or by the sheet's closing
    // callback.
    bool presented_ = false;
};

// An empty image holds Create from the start, yet its message stays hidden until the field has
// been edited.
TEST_F(ContainerMachineCreateViewTest, AFreshSheetShowsNoMessagesDefaultChoicesAndNoCreate) {
    ContainerMachineCreateView& sheet = openSheet();
    EXPECT_FALSE(sheet.imageMessage()->isVisible());
    EXPECT_FALSE(sheet.nameMessage()->isVisible());
    EXPECT_TRUE(sheet.nameNote()->isVisible());
    EXPECT_FALSE(sheet.maxConcurrentDownloadsMessage()->isVisible());
    EXPECT_EQ(sheet.schemePicker()->currentText(), "Use CLI default (auto)");
    EXPECT_EQ(sheet.progressPicker()->currentText(), "Use CLI default (auto)");
    EXPECT_FALSE(sheet.settingsEditor()->isExpanded());
    EXPECT_EQ(sheet.settingsEditor()->restartNotice(), nullptr);
    EXPECT_FALSE(sheet.createButton()->isEnabled());
    EXPECT_TRUE(sheet.cancelButton()->isEnabled());
    EXPECT_GE(sheet.width(), ContainerMachineCreateView::minimumWidth);
    EXPECT_GE(sheet.height(), ContainerMachineCreateView::minimumHeight);

    // From here on the sheet is only filled for the picture: "dev" is already listed and "3a" is
    // no whole number, so both messages show.
    type(sheet.imageField(), "alpine:3.22");
    type(sheet.nameField(), "dev");
    type(sheet.maxConcurrentDownloadsField(), "3a");
    choose(sheet.schemePicker(), 2);
    QCoreApplication::processEvents(); // the layout the messages asked for
    saveScreenshot(sheet, "container-machine-create-sheet");
}

// One row types into one field and expects one message, or none.
struct FieldCase {
    std::string name;
    // The trailing underscore keeps the enumerator apart from the member "name" above.
    enum Field { image, name_, downloads } field;
    QString typed;
    std::string message; // empty: none, and Create offered
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const FieldCase& test, std::ostream* out) {
    *out << test.name;
}

// The fixture is already a GoogleTest test class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second test base.
class MachineCreateFieldTest : public ContainerMachineCreateViewTest,
                               public ::testing::WithParamInterface<FieldCase> {};

TEST_P(MachineCreateFieldTest, ShowsTheFieldsMessageAndOffersCreateOnlyWithoutOne) {
    const FieldCase& test = GetParam();
    ContainerMachineCreateView& sheet = openSheet();
    // An empty image would hold Create by itself and hide the effect of the field under test.
    if (test.field != FieldCase::image) {
        type(sheet.imageField(), "alpine");
    }
    QLineEdit* field = test.field == FieldCase::image   ? sheet.imageField()
                       : test.field == FieldCase::name_ ? sheet.nameField()
                                                        : sheet.maxConcurrentDownloadsField();
    const InlineErrorLabel* message = test.field == FieldCase::image   ? sheet.imageMessage()
                                      : test.field == FieldCase::name_ ? sheet.nameMessage()
                                                                       : sheet.maxConcurrentDownloadsMessage();
    type(field, test.typed);
    // A hidden label counts as an empty text, so a case without a message also fails if a label
    // shows up.
    EXPECT_EQ(message->isVisible() ? message->text().toStdString() : "", test.message);
    EXPECT_EQ(sheet.createButton()->isEnabled(), test.message.empty());
    if (test.field == FieldCase::name_) {
        EXPECT_EQ(sheet.nameNote()->isVisible(), test.message.empty()) << "the note gives way to the message";
    }
}

// Must stay above the table: objects in one source file are initialized in order, and the table
// copies this string.
const std::string downloadsMessage = "Maximum concurrent downloads must be a whole number";

// The name is compared with its outer blanks removed but with letter case kept, so "  dev "
// clashes with "dev" while "Dev" does not. Blanks alone are an error for image and name but count
// as unset for the downloads, where " 3" is refused because a number is not trimmed.
const std::vector<FieldCase> fieldCases{
    {"image_of_blanks", FieldCase::image, "   ", "Image cannot be empty"},
    {"image_given", FieldCase::image, "alpine:3.22", ""},
    {"name_listed", FieldCase::name_, "dev", "Machine name already exists"},
    {"name_listed_in_another_case", FieldCase::name_, "Dev", ""},
    {"name_listed_with_blanks_around", FieldCase::name_, "  dev ", "Machine name already exists"},
    {"name_of_blanks", FieldCase::name_, "   ", "Name cannot be empty"},
    {"downloads_whole_number", FieldCase::downloads, "3", ""},
    {"downloads_leading_blank", FieldCase::downloads, " 3", downloadsMessage},
    {"downloads_with_letter", FieldCase::downloads, "3a", downloadsMessage},
    {"downloads_blanks", FieldCase::downloads, "  ", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, MachineCreateFieldTest, ::testing::ValuesIn(fieldCases), CaseName());

// One row holds everything done to the sheet and the whole command expected from it.
struct ArgumentsCase {
    std::string name;
    // Accessors rather than fields, because the table is built before any sheet exists; the test
    // calls them on the sheet it has opened.
    std::vector<std::pair<QLineEdit* (ContainerMachineCreateView::*)() const, QString>> typed;
    // The same for the fields of the settings editor inside the sheet.
    std::vector<std::pair<QLineEdit* (ContainerMachineSettingsView::*)() const, QString>> settingsTyped;
    std::vector<int> schemeChoices; // entry indexes, chosen in turn
    // As with the other two lists, an empty one leaves its picker untouched.
    std::vector<int> progressChoices;
    std::vector<int> homeMountChoices;
    // Each toggle is clicked once, which turns it on only because it starts off.
    bool toggles; // set default, no boot and virtualization all on
    // Compared word by word, so order counts as much as content.
    Words arguments;
};

void PrintTo(const ArgumentsCase& test, std::ostream* out) {
    *out << test.name;
}

class MachineCreateArgumentsTest : public ContainerMachineCreateViewTest,
                                   public ::testing::WithParamInterface<ArgumentsCase> {};

// Covers the way from typed text to command line: fill the fields, choose entries, click toggles,
// press Return, then compare the one recorded call.
TEST_P(MachineCreateArgumentsTest, CreateSendsTheSetValuesTrimmedAndNothingElse) {
    const ArgumentsCase& test = GetParam();
    // The fake's own list has a "dev", which one case uses as its new name; with the list emptied
    // no name is taken.
    removeEveryMachine();
    ContainerMachineCreateView& sheet = openSheet();
    // The settings fields are typed into as a user would, with their group open.
    openSettings(sheet);
    for (const auto& [field, text] : test.typed) {
        type((sheet.*field)(), text);
    }
    for (const auto& [field, text] : test.settingsTyped) {
        type((sheet.settingsEditor()->*field)(), text);
    }
    for (int index : test.schemeChoices) {
        choose(sheet.schemePicker(), index);
    }
    for (int index : test.progressChoices) {
        choose(sheet.progressPicker(), index);
    }
    for (int index : test.homeMountChoices) {
        choose(sheet.settingsEditor()->homeMountPicker(), index);
    }
    if (test.toggles) {
        sheet.setDefaultToggle()->click();
        sheet.noBootToggle()->click();
        sheet.settingsEditor()->virtualizationToggle()->click();
    }
    ASSERT_TRUE(sheet.createButton()->isEnabled());
    // Return goes to the sheet itself, so Create is also proved to answer the keyboard; other
    // tests click the button.
    QTest::keyClick(&sheet, Qt::Key_Return);
    settle();
    // A list with one element also rules out a second creation.
    EXPECT_THAT(callsStartingWith({"machine", "create"}), ::testing::ElementsAre(test.arguments));
    // The message after the expectation is evaluated only when it fails, that is, when there is an
    // error to read.
    EXPECT_FALSE(state->activeError()) << state->activeError()->message;
    EXPECT_FALSE(sheetIsOpen());
}

using Sheet = ContainerMachineCreateView;
using Editor = ContainerMachineSettingsView;

// The image comes last, whatever else is set. A platform replaces architecture and system:
// "everything_set" types amd64 and linux, but only --platform linux/arm64 is sent, while a
// platform of blanks lets --arch and --os through. Entry 0 of a picker sends no option, even when
// chosen after another entry; entry 1 of scheme and progress sends an explicit "auto". Scheme
// entries 2 and 3 give https and http, progress entries 2 and 4 none and plain, home mount entries
// 1 and 2 rw and ro.
const std::vector<ArgumentsCase> argumentsCases{
    {"everything_set",
     {{&Sheet::imageField, "alpine:3.22"},
      {&Sheet::nameField, "dev"},
      {&Sheet::archField, "amd64"},
      {&Sheet::osField, "linux"},
      {&Sheet::platformField, "linux/arm64"},
      {&Sheet::maxConcurrentDownloadsField, "3"}},
     {{&Editor::cpusField, "4"}, {&Editor::memoryField, "8G"}, {&Editor::kernelField, "/k"}},
     {2},
     {4},
     {2},
     true,
     {"machine",
      "create",
      "--platform",
      "linux/arm64",
      "--scheme",
      "https",
      "--progress",
      "plain",
      "--max-concurrent-downloads",
      "3",
      "--name",
      "dev",
      "--set-default",
      "--no-boot",
      "--cpus",
      "4",
      "--memory",
      "8G",
      "--home-mount",
      "ro",
      "--virtualization",
      "--kernel",
      "/k",
      "alpine:3.22"}},
    {"only_an_image",
     {{&Sheet::imageField, "alpine:3.22"}},
     {},
     {},
     {},
     {},
     false,
     {"machine", "create", "alpine:3.22"}},
    {"blanks_around_values_are_trimmed",
     {{&Sheet::imageField, " alpine:3.22\t"},
      {&Sheet::nameField, " box "},
      {&Sheet::archField, " arm64 "},
      {&Sheet::osField, "  linux"},
      {&Sheet::platformField, "   "}},
     {{&Editor::kernelField, " /boot/k "}, {&Editor::cpusField, "   "}},
     {},
     {},
     {},
     false,
     {"machine", "create", "--arch", "arm64", "--os", "linux", "--name", "box", "--kernel", "/boot/k", "alpine:3.22"}},
    {"auto_chosen_is_passed",
     {{&Sheet::imageField, "alpine"}},
     {},
     {1},
     {1},
     {},
     false,
     {"machine", "create", "--scheme", "auto", "--progress", "auto", "alpine"}},
    {"cli_default_chosen_again_passes_nothing",
     {{&Sheet::imageField, "alpine"}},
     {},
     {3, 0},
     {5, 0},
     {3, 0},
     false,
     {"machine", "create", "alpine"}},
    {"every_other_choice_is_sent_as_shown",
     {{&Sheet::imageField, "alpine"}},
     {},
     {3},
     {2},
     {1},
     false,
     {"machine", "create", "--scheme", "http", "--progress", "none", "--home-mount", "rw", "alpine"}},
};

INSTANTIATE_TEST_SUITE_P(Table, MachineCreateArgumentsTest, ::testing::ValuesIn(argumentsCases), CaseName());

// Closing the group hides its messages but not its errors, so Create must stay held by a value
// that is out of sight.
TEST_F(ContainerMachineCreateViewTest, InvalidSettingsHoldCreateAlsoWhileTheirGroupIsClosed) {
    ContainerMachineCreateView& sheet = openSheet();
    type(sheet.imageField(), "alpine");
    ASSERT_TRUE(sheet.createButton()->isEnabled());
    // One field at a time, so each is shown to hold Create without the other's help.
    for (QLineEdit* field : {sheet.settingsEditor()->cpusField(), sheet.settingsEditor()->memoryField()}) {
        openSettings(sheet);
        type(field, "x");
        sheet.settingsEditor()->disclosureButton()->click();
        EXPECT_FALSE(sheet.settingsEditor()->cpusMessage()->isVisible());
        EXPECT_FALSE(sheet.settingsEditor()->memoryMessage()->isVisible());
        EXPECT_FALSE(sheet.createButton()->isEnabled());
        openSettings(sheet);
        // Removes the single "x"; the empty field is valid again and the next round starts with
        // Create on offer.
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_TRUE(sheet.createButton()->isEnabled());
    }
}

// Loading is set by hand, so the test needs no running task and no timing.
TEST_F(ContainerMachineCreateViewTest, CreateWaitsForALoadingStateAndReturnSendsNothingMeanwhile) {
    ContainerMachineCreateView& sheet = openSheet();
    type(sheet.imageField(), "alpine");
    state->setIsLoading(true);
    EXPECT_FALSE(sheet.createButton()->isEnabled());
    QTest::keyClick(&sheet, Qt::Key_Return);
    // A call that was wrongly started needs time to be recorded, so the tasks are drained before
    // its absence is checked.
    settle();
    EXPECT_TRUE(callsStartingWith({"machine", "create"}).empty());
    state->setIsLoading(false);
    EXPECT_TRUE(sheet.createButton()->isEnabled());
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheetIsOpen());
    settle();
    EXPECT_TRUE(callsStartingWith({"machine", "create"}).empty()) << "Cancel creates nothing";
}

// Without a name the machine's id is known only from the list after the creation: here
// docker.io/library/alpine:3.22 becomes "alpine". With a name, the trimmed "box" is the id to look
// for.
TEST_F(ContainerMachineCreateViewTest, TheRuntimeIsRecordedAsCreatorOfTheOneNewMachineOrTheNamedOne) {
    ContainerMachineCreateView& unnamed = openSheet();
    type(unnamed.imageField(), "docker.io/library/alpine:3.22");
    unnamed.createButton()->click();
    settle();
    // Fatal on purpose: the next line reads through the optional.
    ASSERT_TRUE(listedMachine("alpine"));
    EXPECT_EQ(listedMachine("alpine")->creatorCommand, ObjectCreatorCommand::container);
    EXPECT_FALSE(sheetIsOpen());

    // The first sheet is closed, so its reference must not be used from here on.
    ContainerMachineCreateView& named = openSheet();
    type(named.imageField(), "alpine");
    type(named.nameField(), " box ");
    named.createButton()->click();
    settle();
    ASSERT_TRUE(listedMachine("box"));
    EXPECT_EQ(listedMachine("box")->creatorCommand, ObjectCreatorCommand::container);
    EXPECT_FALSE(state->isLoading());
    EXPECT_FALSE(state->activeError());
}

TEST_F(ContainerMachineCreateViewTest, ANameTakenMeanwhileAlertsWithTheRuntimesErrorWithoutARefreshAndCloses) {
    ContainerMachineCreateView& sheet = openSheet();
    // Made elsewhere after the page's last refresh, so the name field cannot know it.
    changeState([](Json& model) {
        // A copy of a listed machine has every member a listing needs; only the id changes, and
        // the default flag is cleared so that the copy does not become a second default.
        Json other = model["machines"][0];
        other["id"] = "box";
        other["default"] = false;
        model["machines"].push_back(other);
    });
    type(sheet.imageField(), "alpine");
    type(sheet.nameField(), "box");
    // The field checks against the state's list, which has not been refreshed since "box" was
    // added.
    ASSERT_FALSE(sheet.nameMessage()->isVisible());
    // Counted before the click, so that an equal count afterwards proves the failed creation
    // started no refresh.
    const std::size_t listsBefore = callsStartingWith({"machine", "ls"}).size();
    sheet.createButton()->click();
    settle();
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Machine Creation Failed");
    EXPECT_EQ(state->activeError()->message, "Error: machine 'box' already exists");
    EXPECT_EQ(callsStartingWith({"machine", "ls"}).size(), listsBefore);
    EXPECT_FALSE(state->isLoading());
    EXPECT_FALSE(sheetIsOpen());
}

// The services backend's failure is the alert: with nothing listening in the test's service folder, the
// connect failure, as a direct call of the backend meets it.
TEST_F(ContainerMachineCreateViewTest, InApiModeTheBackendsErrorIsTheAlert) {
    ContainerMachineCreateView& sheet = openSheet();
    // Switched only after openSheet(), so the list is still loaded through the fake `container`.
    state->setContainerBackendMode(ContainerBackendMode::api);
    type(sheet.imageField(), "alpine");
    sheet.createButton()->click();
    settle();
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Machine Creation Failed");
    std::string expected;
    try {
        // The expected text comes from the same request made directly, so the test does not depend
        // on the wording of the error.
        makeContainerBackend(ContainerBackendMode::api)->createMachine({.image = "alpine"});
    } catch (const std::exception& error) {
        expected = error.what();
    }
    // Stays empty if the direct call did not throw, in which case the comparison below would mean
    // nothing.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(state->activeError()->message, expected);
    // The failure must not fall back to the command line.
    EXPECT_TRUE(callsStartingWith({"machine", "create"}).empty());
    EXPECT_FALSE(state->isLoading());
    EXPECT_FALSE(sheetIsOpen());
}

TEST_F(ContainerMachineCreateViewTest, ASlowCreationKeepsItsValuesOutlivesCancelAndClosesAReopenedSheet) {
    // Holds the first `machine create` for 1000 ms, which leaves time to edit, cancel and reopen
    // while it runs.
    setFaults(Json::array({{{"argvPrefix", {"machine", "create"}}, {"delayMs", 1000}, {"once", true}}}));
    ContainerMachineCreateView& sheet = openSheet();
    type(sheet.imageField(), "alpine");
    sheet.createButton()->click();
    // Checked without draining: the click itself must mark the state as loading, before control
    // returns to the event loop.
    EXPECT_TRUE(state->isLoading());
    EXPECT_FALSE(sheet.createButton()->isEnabled()) << "held while the creation runs";
    // The field now reads "alpine-later", but the call below still has "alpine": the values are
    // taken at the click.
    type(sheet.imageField(), "-later");
    sheet.cancelButton()->click();
    EXPECT_FALSE(sheetIsOpen());

    // Sets the flag again, the same one the first sheet's closing callback clears, so the ending
    // creation takes this second sheet down.
    openSheet();
    settle();
    EXPECT_THAT(callsStartingWith({"machine", "create"}), ::testing::ElementsAre(Words{"machine", "create", "alpine"}));
    ASSERT_TRUE(listedMachine("alpine"));
    EXPECT_EQ(listedMachine("alpine")->creatorCommand, ObjectCreatorCommand::container);
    EXPECT_FALSE(state->isLoading());
    EXPECT_FALSE(sheetIsOpen()) << "the ending creation closes the sheet opened meanwhile";
}

} // namespace
} // namespace pallinor::test
