// The run form on the fake `container`: its defaults and the run they make, Run's states and green, messages
// under their rows and what they block, the AWS choice, the saved environment, the pickers' choices, switched-off
// options and keystrokes that make no widget.
#include "RunFormTestSupport.h"

#include "app/ui/aws/AWSLaunchOptionsView.h"
#include "app/ui/kit/ListEditor.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ValuePicker.h"
#include "support/CaseName.h"
#include "support/ui/Screenshot.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <fstream>

namespace pallinor::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Messages = std::vector<std::string>;

// The colour of Run's fill as the window shows it, just inside its top edge.
QColor runFill(QWidget& window, QPushButton* run) {
    // The grab is of the whole window, so a translucent fill comes out blended with what lies
    // behind it, which the dimming test relies on. The mapped point is in logical coordinates and
    // pixelColor takes image pixels, so the two agree at a device pixel ratio of 1.
    return window.grab().toImage().pixelColor(run->mapTo(&window, QPoint(run->width() / 2, 2)));
}

// Walks the whole option table rather than a chosen few, so an option added to
// containerRunOptionFields() is held to the same default: off, unless it is --detach, and without
// a message.
TEST_F(RunFormTest, ANewFormRunsTheImageDetachedAndNothingElse) {
    for (const ContainerRunOptionField& field : containerRunOptionFields()) {
        // The string_view makes == compare characters; two plain C strings would compare
        // addresses.
        EXPECT_EQ(row(field.flag)->toggle()->isChecked(), std::string_view(field.flag) == "--detach") << field.flag;
        EXPECT_TRUE(shownMessages(field.flag).empty()) << field.flag;
    }
    EXPECT_TRUE(form->runButton()->isEnabled());
    EXPECT_EQ(form->runButton()->text(), "Run Container");
    EXPECT_EQ(symbolName(form->runButton()), "play.fill");
    EXPECT_FALSE(form->selectImageHint()->isVisibleTo(form.get()));
    // rgb() leaves the alpha out, so only the three colour channels have to match.
    EXPECT_EQ(runFill(*form, form->runButton()).rgb(), statusColor(form->runButton(), AccessibleStatus::running).rgb());
    EXPECT_EQ(row("--name")->toggle()->objectName(), "containerRun.toggle.name");
    // An object name is not given to each toggle: --name has one, --gid has an empty one.
    EXPECT_EQ(row("--gid")->toggle()->objectName(), "");
    EXPECT_EQ(form->runButton()->objectName(), "containerRun.runButton");

    pressRun();
    // The outer ElementsAre asks for exactly one run call, the inner one for its arguments in
    // order, with the image last. An option that slipped in by default would fail here.
    EXPECT_THAT(callsOf("run"), ElementsAre(ElementsAre("run", "--detach", testImageName)));
}

// Run is disabled in both halves, but its look differs: without an image the fill is blended with
// the window, during a run it keeps the full green.
TEST_F(RunFormTest, RunIsDimmedWithoutAnImageButFullyGreenWhileARunIsInProgress) {
    const QColor green = statusColor(form->runButton(), AccessibleStatus::running);
    state->selectImageIDs({});
    EXPECT_TRUE(form->selectImageHint()->isVisibleTo(form.get()));
    EXPECT_EQ(form->selectImageHint()->text(), "Select an image to enable Run Container.");
    EXPECT_FALSE(form->runButton()->isEnabled());
    const QColor dimmed = runFill(*form, form->runButton());
    const QColor window = form->palette().color(QPalette::Window);
    // Expects the green at 55% opacity over the window colour. A channel of 200 over a window of
    // 240 gives 0.55 * 200 + 0.45 * 240 = 218. The tolerance of 3 absorbs rounding.
    EXPECT_NEAR(dimmed.red(), 0.55 * green.red() + 0.45 * window.red(), 3);
    EXPECT_NEAR(dimmed.green(), 0.55 * green.green() + 0.45 * window.green(), 3);
    // A disabled button ignores the click, so no run may reach the fake.
    pressRun();
    EXPECT_TRUE(callsOf("run").empty());

    // The image is selected again first, so that the running flag is the one reason left for Run
    // to be disabled.
    state->selectImageIDs({"id-alpine"});
    state->setIsImageRunActionRunning(true);
    EXPECT_FALSE(form->runButton()->isEnabled());
    EXPECT_EQ(form->runButton()->text(), "Running...");
    EXPECT_EQ(symbolName(form->runButton()), "hourglass");
    // An exact match this time, with no tolerance: any dimming would shift the channels towards
    // the window colour.
    EXPECT_EQ(runFill(*form, form->runButton()).rgb(), green.rgb());
    state->setIsImageRunActionRunning(false);
}

// One row of the table: the text typed into the option's field and the messages expected under it.
// An empty list of messages also means that Run must stay enabled.
struct SingleValueCase {
    const char* name;
    const char* flag;
    const char* typed;
    Messages shown;
};

// RunFormTest already brings gtest's Test base, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base.
class RunFormSingleValueTest : public RunFormTest, public ::testing::WithParamInterface<SingleValueCase> {};

TEST_P(RunFormSingleValueTest, ShowsTheMessageUnderItsRowAndBlocksRunWhileOneShows) {
    const SingleValueCase& test = GetParam();
    // The option goes on before the typing. An empty text sends no key at all, so in the "name
    // empty" case the message has to come from switching the row on.
    turnOn(test.flag);
    type(test.flag, QString::fromUtf8(test.typed));
    EXPECT_EQ(shownMessages(test.flag), test.shown);
    // Ties Run to the message for these options: blocked exactly when the row is expected to show
    // one.
    EXPECT_EQ(form->runButton()->isEnabled(), test.shown.empty());
}

const char* const nameRule = "Use letters, numbers, dots, underscores, or hyphens.";
const char* const userRule = "Use name or uid, optionally followed by :gid.";

// Neighbouring cases mark the edge of each rule. A hyphen passes in "web-dev" but not at the start
// of "-web". After a numeric user, ":1000" passes and ":staff" does not, and a colon with nothing
// behind it fails. Fullwidth digits pass for --gid and fail for --cpus, so the two cannot share
// one digit check. --workdir accepts even an empty field.
INSTANTIATE_TEST_SUITE_P(Table, RunFormSingleValueTest,
                         ::testing::Values(SingleValueCase{"name empty", "--name", "", {"Value required"}},
                                           SingleValueCase{"name blank", "--name", "  ", {"Value required"}},
                                           SingleValueCase{"name accepted", "--name", "web-dev", {}},
                                           SingleValueCase{"name leading hyphen", "--name", "-web", {nameRule}},
                                           SingleValueCase{"user root", "--user", "root", {}},
                                           SingleValueCase{"user underscore", "--user", "_svc", {}},
                                           SingleValueCase{"user uid and gid", "--user", "1000:1000", {}},
                                           SingleValueCase{"user named group", "--user", "1000:staff", {userRule}},
                                           SingleValueCase{"user mixed", "--user", "1a", {userRule}},
                                           SingleValueCase{"user bare colon", "--user", "root:", {userRule}},
                                           SingleValueCase{"gid numeric", "--gid", "1000", {}},
                                           SingleValueCase{"gid fullwidth", "--gid", "\uFF11\uFF10", {}},
                                           SingleValueCase{"gid letters", "--gid", "10a", {"GID must be numeric."}},
                                           SingleValueCase{"cpus fullwidth",
                                                           "--cpus",
                                                           "\uFF12",
                                                           {"CPU count must be a positive whole number."}},
                                           SingleValueCase{"memory", "--memory", "512M", {}},
                                           SingleValueCase{"workdir never checked", "--workdir", "", {}}),
                         CaseName());

// The form leaves a row alone while its message stays; one that changes must still show at once.
TEST_F(RunFormTest, EachKeystrokeBringsItsOwnRowsMessageUpToDate) {
    // Two rows are wrong at the same time, so the test can tell a message that was refreshed from
    // one that was left standing.
    turnOn("--name");
    turnOn("--cpus");
    type("--cpus", "x");
    type("--name", "-web");
    const Messages cpusRule{"CPU count must be a positive whole number."};
    EXPECT_EQ(shownMessages("--name"), Messages{nameRule});
    // Typing left the cursor at the end. From the start, Delete takes the hyphen and turns "-web"
    // into the valid "web" with one key.
    static_cast<SingleValueOptionRow*>(row("--name"))->field()->home(false);
    QTest::keyClick(static_cast<SingleValueOptionRow*>(row("--name"))->field(), Qt::Key_Delete);
    EXPECT_TRUE(shownMessages("--name").empty());
    EXPECT_EQ(shownMessages("--cpus"), cpusRule);
    // The name is fine by now; the remaining --cpus message alone keeps Run disabled.
    EXPECT_FALSE(form->runButton()->isEnabled());
    // Backspace takes the "x" and leaves the field empty, so the "2" that follows is the whole
    // value.
    QTest::keyClick(static_cast<SingleValueOptionRow*>(row("--cpus"))->field(), Qt::Key_Backspace);
    type("--cpus", "2");
    EXPECT_TRUE(shownMessages("--cpus").empty());
    EXPECT_TRUE(form->runButton()->isEnabled());
}

TEST_F(RunFormTest, NetworkModifiersAreJudgedOnlyWhileTheNetworkIsOn) {
    state->setNetworks({NetworkRow{.id = "n1", .name = "default"}});
    auto* network = static_cast<NetworkOptionRow*>(row("--network"));
    // The address is typed while the network is off. It is kept but not judged, so its message
    // appears only once the option is on.
    QTest::keyClicks(network->macField(), "aa-bb-cc-dd-ee-ff");
    EXPECT_TRUE(shownMessages("--network").empty());
    turnOn("--network");
    // One network makes two entries: the prompt at 0 and "default" at 1.
    ASSERT_EQ(network->picker()->count(), 2);
    EXPECT_EQ(network->picker()->itemText(0), "Select network");
    network->picker()->activated(1);
    EXPECT_EQ(form->runOptions().networkValue, "default");
    EXPECT_EQ(shownMessages("--network"), Messages{"MAC must use XX:XX:XX:XX:XX:XX."});
    // Selecting the old text first makes the new address replace it instead of being added to it.
    network->macField()->selectAll();
    QTest::keyClicks(network->macField(), "aa:bb:cc:dd:ee:ff");
    EXPECT_TRUE(shownMessages("--network").empty());
    EXPECT_TRUE(form->runButton()->isEnabled());
}

// --env and --dns show the same message for a blank entry, but only --dns holds Run back.
TEST_F(RunFormTest, BlankListsShowValueRequiredButOnlyCheckedListsBlockRun) {
    turnOn("--env");
    EXPECT_EQ(shownMessages("--env"), Messages{"Value required"});
    EXPECT_TRUE(form->runButton()->isEnabled());
    turnOn("--dns");
    EXPECT_EQ(shownMessages("--dns"), Messages{"Value required"});
    EXPECT_FALSE(form->runButton()->isEnabled());
    // Switched on, the row already has one blank field, so position 0 can be typed into without
    // pressing Add.
    auto* dns = static_cast<MultiValueOptionRow*>(row("--dns"))->editor();
    QTest::keyClicks(static_cast<LineEditListField*>(dns->fields()[0])->lineEdit(), "8.8.8.8");
    EXPECT_TRUE(form->runButton()->isEnabled());

    pressRun();
    // --env is still on with its blank entry, yet adds nothing to the command; only the filled
    // --dns does.
    EXPECT_THAT(callsOf("run"), ElementsAre(ElementsAre("run", "--detach", "--dns", "8.8.8.8", testImageName)));
}

TEST_F(RunFormTest, SwitchingAnOptionOffHidesItsFieldsAndMessagesAndKeepsItsValues) {
    turnOn("--label");
    auto* labels = static_cast<MultiValueOptionRow*>(row("--label"))->editor();
    // Adds a second entry; the first stays blank, which is why the values read further down are ""
    // and "novalue".
    QTest::mouseClick(labels->addButton(), Qt::LeftButton);
    QTest::keyClicks(static_cast<LineEditListField*>(labels->fields()[1])->lineEdit(), "novalue");
    ASSERT_FALSE(shownMessages("--label").empty());
    EXPECT_FALSE(form->runButton()->isEnabled());
    turnOn("--label"); // off again
    EXPECT_FALSE(row("--label")->fieldBlock()->isVisibleTo(form.get()));
    EXPECT_TRUE(shownMessages("--label").empty());
    EXPECT_TRUE(form->runButton()->isEnabled());
    turnOn("--label");
    // The option was off in between, and both entries are still there, the blank one included.
    EXPECT_EQ(form->runOptions().labelValues, (std::vector<std::string>{"", "novalue"}));
    EXPECT_EQ(labels->fields().size(), 2u);
    // The message is back without a keystroke: switching on judges the kept values again.
    EXPECT_FALSE(shownMessages("--label").empty());
}

// The stream is a temporary, so the file is written out and closed at the end of its statement,
// before a test goes on to make the state that depends on it.
void writeAWSConfig(const std::filesystem::path& home, const std::string& text) {
    std::filesystem::create_directories(home / ".aws");
    std::ofstream(home / ".aws" / "config") << text;
}

TEST_F(RunFormTest, AnIncompleteAWSChoiceDisablesRunWithoutAMessageOfTheForm) {
    // The profile and the preference are set before remakeState, so the new state starts with both
    // in place.
    writeAWSConfig(folder.path() / "home", "[profile dev]\n");
    defaults->setBool("awsCredentialProxyEnabled", true);
    // The form was built on the old state, so it has to go before remakeState replaces that state.
    form.reset();
    remakeState(makeDependencies());
    // SetUp filled the earlier state; the new one needs its image and selection again, or Run
    // would be disabled for lack of an image.
    state->setImages(
        {ImageRow{.id = "id-alpine", .name = testImageName, .creatorCommand = ObjectCreatorCommand::container}});
    state->selectImageIDs({"id-alpine"});
    remakeForm();
    AWSLaunchOptionsView* aws = form->awsBlock();
    EXPECT_TRUE(aws->enabledToggle()->isEnabled());
    EXPECT_EQ(aws->enabledToggle()->objectName(), "awsLaunchOptions.toggle.enabled");
    EXPECT_FALSE(aws->proxyNote()->isVisibleTo(form.get()));
    EXPECT_FALSE(aws->profilePicker()->isVisibleTo(form.get()));

    aws->enabledToggle()->click();
    EXPECT_TRUE(aws->profilePicker()->isVisibleTo(form.get()));
    EXPECT_TRUE(aws->regionField()->isVisibleTo(form.get()));
    // The section filled the empty choice from the profiles page's selection when it came into view.
    ASSERT_EQ(aws->profilePicker()->count(), 1);
    EXPECT_EQ(form->awsChoice().profileName, "dev");
    EXPECT_TRUE(form->runButton()->isEnabled());

    // The proxy switched off while the box stays ticked.
    state->setAWSCredentialProxyEnabled(false);
    EXPECT_FALSE(aws->enabledToggle()->isEnabled());
    EXPECT_TRUE(aws->proxyNote()->isVisibleTo(form.get()));
    EXPECT_EQ(aws->proxyNote()->text(),
              "Enable AWS Credential Proxy in Preferences before granting credentials to a container.");
    EXPECT_FALSE(aws->profilePicker()->isVisibleTo(form.get()));
    // Run is disabled although an image is selected and no option is wrong. The loop that follows
    // shows that no option row takes the blame; the AWS section's own note explains it.
    EXPECT_FALSE(form->runButton()->isEnabled());
    for (const ContainerRunOptionField& field : containerRunOptionFields()) {
        EXPECT_TRUE(shownMessages(field.flag).empty()) << field.flag;
    }
}

TEST_F(RunFormTest, TheEnvironmentPickerOffersTheSavedSetsAndADeletedOneSkipsTheRun) {
    const UUID id = UUID::random();
    state->setEnvironments({Environment{id, "staging", {}}});
    ValuePicker* picker = form->environmentPicker();
    // One saved set makes three entries, with "None" at 0 and the set at 2, so a set's position in
    // the picker is not its position in the state.
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), "None");
    EXPECT_EQ(picker->itemText(2), "staging");
    EXPECT_EQ(picker->currentIndex(), 0);
    picker->activated(2);
    EXPECT_EQ(form->selectedEnvironmentID(), id);

    state->setEnvironments({});
    // The picker shows no choice, but the form keeps the deleted set's id. Falling back to "None"
    // would start the container without the environment that was asked for.
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_EQ(form->selectedEnvironmentID(), id);
    // pressRun returns only after the work has been drained, so the message is printed while the
    // output is still being captured.
    const std::string printed = printedDuring([&] { pressRun(); });
    EXPECT_THAT(printed, HasSubstr("[AppState] Run image skipped: selected environment could not be found."));
    EXPECT_TRUE(callsOf("run").empty());
}

TEST_F(RunFormTest, PickersOfferTheStatesNamesAndTheNamesInUse) {
    state->setVolumes({VolumeRow{.id = "v1", .name = "cache"}});
    turnOn("--volume");
    auto* volumes = static_cast<MultiValueOptionRow*>(row("--volume"))->editor();
    // Looks the field up anew on each call, so no pointer is held across changes to the list.
    const auto suffixOf = [&](std::size_t position) {
        return volumes->fields()[position]->findChild<QLineEdit*>();
    };
    // Typed without a leading colon and with no volume chosen, the entry becomes an empty name
    // followed by ":/mnt:ro".
    QTest::keyClicks(suffixOf(0), "/mnt:ro");
    EXPECT_EQ(form->runOptions().volumeValues, std::vector<std::string>{":/mnt:ro"});
    EXPECT_EQ(form->availableContainerVolumeNames(), std::vector<std::string>{"cache"});
    // An entry typed elsewhere with a name AppState does not list keeps that name selectable.
    QTest::mouseClick(volumes->addButton(), Qt::LeftButton);
    auto* second = volumes->fields()[1]->findChild<ValuePicker*>();
    second->activated(1);
    EXPECT_EQ(form->runOptions().volumeValues, (std::vector<std::string>{":/mnt:ro", "cache"}));
    // The state no longer lists "cache", but the second entry uses it, so it must stay on offer.
    // The first entry has an empty name and adds none.
    state->setVolumes({});
    EXPECT_EQ(form->availableContainerVolumeNames(), std::vector<std::string>{"cache"});
    EXPECT_EQ(second->currentText(), "cache");
}

// findChildren searches the whole tree below root; root itself is not counted.
int widgetCount(const QWidget& root) {
    return static_cast<int>(root.findChildren<QWidget*>().size());
}

TEST_F(RunFormTest, AKeystrokeMakesNoWidgetAndOnlyAddAndRemoveChangeTheRows) {
    for (const ContainerRunOptionField& field : containerRunOptionFields()) {
        // turnOn flips the box, so an option that is on by default, such as --detach, would be
        // switched off without this check.
        if (!row(field.flag)->toggle()->isChecked()) {
            turnOn(field.flag);
        }
    }
    // Counted after all options are on, so that only typing lies between the two counts.
    const int before = widgetCount(*form);
    type("--name", "web");
    // An invalid value on purpose: its message has to appear in a label that already exists, since
    // a new one would raise the count.
    type("--cpus", "x");
    auto* env = static_cast<MultiValueOptionRow*>(row("--env"))->editor();
    QTest::keyClicks(static_cast<LineEditListField*>(env->fields()[0])->lineEdit(), "A=1");
    EXPECT_EQ(widgetCount(*form), before);
    QTest::mouseClick(env->addButton(), Qt::LeftButton);
    EXPECT_GT(widgetCount(*form), before);
    saveScreenshot(*form, "container-run-form-options-on");
}

} // namespace
} // namespace pallinor::test
