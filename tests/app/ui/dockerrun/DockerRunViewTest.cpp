// The Docker run form in an offscreen window on a state without an engine: its rows and sections, the messages
// that block Run, the MAC normalizer, list entries with their messages, the file chooser, the pickers' choices,
// the saved environment, Run's looks and the pull policy.
#include "../../state/AppStateTestSupport.h"

#include "app/docker/DockerRunOptionTable.h"
#include "app/ui/aws/AWSLaunchOptionsView.h"
#include "app/ui/dockerrun/DockerRunOptionRows.h"
#include "app/ui/dockerrun/DockerRunView.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ListEditor.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SectionBox.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ValuePicker.h"
#include "support/CaseName.h"
#include "support/PrintedText.h"
#include "support/ui/Screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

#include <deque>
#include <fstream>
#include <map>
#include <set>

namespace pallinor::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Gives each test a shown form over a state with one selected Docker image. No file dialog opens:
// the tests read what the form asked for and play the user by calling the kept answer.
class DockerRunFormTest : public ::testing::Test, public AppStateHarness {
protected:
    void SetUp() override {
        AppStateDependencies dependencies = makeDependencies();
        // Must be set before the state is built, as the dependencies are moved into it. The
        // request and its answer are stored side by side, and nothing is answered until a test or
        // TearDown does so.
        dependencies.choosePath = [this](const PathChoiceRequest& request, PathChoiceAnswer answer) {
            requests.push_back(request);
            answers.push_back(std::move(answer));
        };
        state = std::make_unique<AppState>(std::move(dependencies));
        state->setDockerImages(
            {ImageRow{.id = "id-busybox", .name = "busybox:local", .creatorCommand = ObjectCreatorCommand::docker}});
        // Selected before the form is built, so the form starts with an image to run.
        state->selectImageIDs({"id-busybox"});
        form = std::make_unique<DockerRunView>(*state);
        form->resize(760, 900);
        form->show();
        // The loads at the first show find no socket and mark Docker unavailable, which empties its lists; the
        // tests then give Docker back its image (a run still fails: no socket is set).
        EXPECT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        // Undoes what the first loads did: the restriction is lifted first, then the image list
        // and the selection are set anew, since the emptied list no longer held the selected
        // image.
        state->setDockerNavigationRestricted(false);
        state->setDockerImages(
            {ImageRow{.id = "id-busybox", .name = "busybox:local", .creatorCommand = ObjectCreatorCommand::docker}});
        state->selectImageIDs({"id-busybox"});
    }

    // The order matters. Choices still open are answered with no path while the form exists, then
    // the form goes, then its screen tasks and the state's work are drained, and only after that
    // does the state itself go.
    void TearDown() override {
        for (PathChoiceAnswer& answer : answers) {
            answer(std::nullopt);
        }
        form.reset();
        ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        drain(*state);
    }

    // Takes the flag with its dashes. A flag without a row may give null, which the helpers below
    // would dereference, so they are to be used only with flags the form has.
    OptionRow* row(const char* flag) const { return form->row(flag); }
    // This is a click and not a setter: a second call for the same flag switches the option off
    // again.
    void turnOn(const char* flag) const { row(flag)->toggle()->click(); }
    // The cast is unchecked, here and in editor(). A flag whose row is of another class, such as a
    // picker row passed to field(), would be undefined behaviour.
    QLineEdit* field(const char* flag) const { return static_cast<SingleValueOptionRow*>(row(flag))->field(); }
    ListEditor* editor(const char* flag) const { return static_cast<MultiValueOptionRow*>(row(flag))->editor(); }
    // Sends one key press per character straight to the field, so the field needs no focus.
    // sendEvent delivers at once, so the form has handled each character as an edit of its own
    // before the next arrives. The text goes in at the cursor and does not replace what is there.
    void type(QLineEdit* target, const QString& text) const {
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(target, &press);
        }
    }
    // Keeps only labels that would be visible with the form, because a row may hold a message
    // label that is hidden at the moment. An empty result therefore means that the user sees no
    // message.
    std::vector<std::string> shownMessages(const char* flag) const {
        std::vector<std::string> shown;
        for (const InlineErrorLabel* label : row(flag)->findChildren<InlineErrorLabel*>()) {
            if (label->isVisibleTo(form.get())) {
                shown.push_back(label->text().toStdString());
            }
        }
        return shown;
    }
    // Paints the whole form and reads one pixel: half way across the button and two pixels below
    // its top edge, away from the caption in the middle. For a button 120 wide that is its point
    // (60, 2), which mapTo turns into the form's coordinates.
    QColor runFill() const {
        RunButton* run = form->runButton();
        return form->grab().toImage().pixelColor(run->mapTo(form.get(), QPoint(run->width() / 2, 2)));
    }

    std::unique_ptr<AppState> state;
    std::unique_ptr<DockerRunView> form;
    // Keeps growing through a test, while used answers are popped from the queue below. After one
    // answered choice, requests[1] therefore belongs to answers.front().
    std::vector<PathChoiceRequest> requests;
    std::deque<PathChoiceAnswer> answers;
};

TEST_F(DockerRunFormTest, SectionsAndRowsInTheirOrderWithTheirTexts) {
    std::vector<std::string> titles;
    // findChildren follows the object tree, so this checks the order in which the sections hang in
    // the form, not their positions on the screen.
    for (const SectionBox* section : form->findChildren<SectionBox*>()) {
        titles.push_back(section->titleLabel()->text().toStdString());
    }
    EXPECT_THAT(titles,
                ElementsAre("Name for running container", "User / Process Options", "Identity & Metadata",
                            "Process Control", "Environment & Files", "Networking", "Storage", "CPU & Memory Limits",
                            "Block I/O & Devices", "Security & Isolation", "Health Check", "Logging"));
    // The counts expected below add up to the whole form: 12 + 49 + 2 + 31 + 2 + 1 = 97 rows, the
    // number the row list is checked against in a later test.
    std::map<std::string, int> kinds;
    for (const DockerRunOptionSpec& option : dockerRunOptionTable()) {
        OptionRow* shown = row(option.flag);
        EXPECT_EQ(shown->toggle()->text().toStdString(), option.flag);
        // Fails for a checked option other than --detach, which is allowed to start on but is not
        // required to. The string_view makes this a comparison of text; two plain char pointers
        // would compare addresses.
        EXPECT_FALSE(shown->toggle()->isChecked() && std::string_view(option.flag) != "--detach") << option.flag;
        // className() names the object's actual class, namespace included, although the row is
        // held as an OptionRow.
        ++kinds[shown->metaObject()->className()];
    }
    EXPECT_EQ(kinds["pallinor::FlagOptionRow"], 12);
    EXPECT_EQ(kinds["pallinor::SingleValueOptionRow"], 49);
    EXPECT_EQ(kinds["pallinor::SingleValuePickerOptionRow"], 2);
    EXPECT_EQ(kinds["pallinor::MultiValueOptionRow"], 31);
    EXPECT_EQ(kinds["pallinor::MultiValueFileOptionRow"], 2);
    EXPECT_EQ(kinds["pallinor::MultiValuePickerOptionRow"], 1);
    // A sample of the texts as the form is to show them, written out here rather than read from the table.
    const std::string pullHelp = R"(Pull image before running ("always", "missing", "never"). Default: missing)";
    // Guards the expected text itself: a character lost or added in the literal above shows up
    // here, apart from any difference in the table.
    EXPECT_EQ(pullHelp.size(), 74u);
    EXPECT_EQ(std::string(dockerRunOption("--pull").help), pullHelp);
    EXPECT_EQ(field("--health-cmd")->placeholderText(), "curl -f http://localhost/ || exit 1");
    EXPECT_EQ(field("--domainname")->placeholderText(), "example.com");
    EXPECT_EQ(std::string(dockerRunOption("--add-host").placeholder), "host.docker.internal:host-gateway");
    EXPECT_EQ(row("--ip")->toggle()->objectName(), "dockerRun.toggle.ip");
    // In object names the leading dashes go and an inner dash gives way to a capital, so
    // --mac-address becomes macAddress while --ip stays ip.
    EXPECT_EQ(row("--mac-address")->toggle()->objectName(), "dockerRun.toggle.macAddress");
    EXPECT_EQ(row("--cpus")->toggle()->objectName(), "dockerRun.toggle.cpus");
    EXPECT_EQ(form->runButton()->objectName(), "dockerRun.runButton");
    saveScreenshot(*form, "docker-run-form");
}

// One row of the form as the user is to see it, from the list kept beside this test.
struct ShownRowText {
    std::string flag;
    std::string kind;
    std::string help;
    // Empty when the line has no fourth field; the row test then makes no check for a placeholder.
    std::string placeholder;
};

std::vector<ShownRowText> expectedRowTexts() {
    // A file that cannot be opened gives an empty list and no error here. The caller's assertion
    // on the number of rows is what catches it.
    std::ifstream file(PALLINOR_DOCKER_RUN_ROWS);
    std::vector<ShownRowText> rows;
    std::string line;
    while (std::getline(file, line)) {
        // Skips blank lines and comment lines. The test for empty must come first, since front()
        // on an empty string is undefined.
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Cuts the line at its tabs. For a, tab, b, tab, c the first tab is at 1, giving "a" and
        // start 2; the next is at 3, giving "b" and start 4; then no tab is left and the loop
        // ends.
        for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        // The last field has no tab after it, so the loop leaves it over; for the example above
        // this adds "c".
        fields.push_back(line.substr(start));
        // at() throws on a line with fewer than three fields, so a malformed line fails the test
        // instead of reading past the end. Only the placeholder may be missing.
        rows.push_back({fields.at(0), fields.at(1), fields.at(2), fields.size() > 3 ? fields.at(3) : ""});
    }
    return rows;
}

// Translates the kind written in the list into the class name Qt reports. It is read with at(), so
// a kind misspelt in the list throws and is not silently accepted.
const std::map<std::string, std::string> rowClassOfKind = {
    {"flag", "pallinor::FlagOptionRow"},
    {"single", "pallinor::SingleValueOptionRow"},
    {"single picker", "pallinor::SingleValuePickerOptionRow"},
    {"list", "pallinor::MultiValueOptionRow"},
    {"file list", "pallinor::MultiValueFileOptionRow"},
    {"list picker", "pallinor::MultiValuePickerOptionRow"},
};

// Every text a row shows: its labels and tooltips, its fields' placeholders and its pickers' entries.
std::set<std::string> textsShownBy(const OptionRow& shown) {
    // A set, because the callers ask only whether a text is present, not where or how often.
    std::set<std::string> texts;
    for (const QLabel* label : shown.findChildren<QLabel*>()) {
        texts.insert(label->text().toStdString());
    }
    // Looks at the row's descendants only; a tooltip set on the row itself would not be collected.
    for (const QWidget* widget : shown.findChildren<QWidget*>()) {
        texts.insert(widget->toolTip().toStdString());
    }
    for (const QLineEdit* field : shown.findChildren<QLineEdit*>()) {
        texts.insert(field->placeholderText().toStdString());
    }
    // A picker's entries are not widgets, so the label search above cannot find them and they are
    // read by index.
    for (const QComboBox* picker : shown.findChildren<QComboBox*>()) {
        for (int index = 0; index < picker->count(); ++index) {
            texts.insert(picker->itemText(index).toStdString());
        }
    }
    return texts;
}

TEST_F(DockerRunFormTest, EveryRowShowsItsFlagHelpAndPlaceholderInTheFormsOrder) {
    const std::vector<ShownRowText> expected = expectedRowTexts();
    // Stops early when the list is missing or has a line too many or too few, which would make the
    // comparisons below hard to read.
    ASSERT_EQ(expected.size(), 97u);
    std::vector<std::string> shownOrder;
    for (const OptionRow* shown : form->findChildren<OptionRow*>()) {
        shownOrder.push_back(shown->toggle()->text().toStdString());
    }
    std::vector<std::string> expectedOrder;
    for (const ShownRowText& text : expected) {
        expectedOrder.push_back(text.flag);
    }
    // Comparing whole sequences also catches a row that is missing, doubled or extra, which the
    // loop below, looking up one flag at a time, would not.
    EXPECT_EQ(shownOrder, expectedOrder);
    for (const ShownRowText& text : expected) {
        const OptionRow* shown = row(text.flag.c_str());
        // Ends the test on a flag without a row, since the lines after it dereference the pointer.
        ASSERT_NE(shown, nullptr) << text.flag;
        EXPECT_EQ(shown->metaObject()->className(), rowClassOfKind.at(text.kind)) << text.flag;
        const std::set<std::string> texts = textsShownBy(*shown);
        EXPECT_TRUE(texts.contains(text.help)) << text.flag << " lacks its help " << text.help;
        if (!text.placeholder.empty()) {
            EXPECT_TRUE(texts.contains(text.placeholder)) << text.flag << " lacks its placeholder " << text.placeholder;
        }
    }
}

TEST_F(DockerRunFormTest, AFractionOfCPUsBlocksRunUntilSwitchedOff) {
    turnOn("--cpus");
    // Switching the option on with an empty field is enough to bring up a message, before anything
    // is typed.
    EXPECT_THAT(shownMessages("--cpus"), ElementsAre("Value required"));
    type(field("--cpus"), "1.5");
    EXPECT_THAT(shownMessages("--cpus"), ElementsAre("CPU count must be a positive whole number."));
    EXPECT_FALSE(form->runButton()->isEnabled());
    turnOn("--cpus"); // off again: the value stays, the message goes
    EXPECT_TRUE(shownMessages("--cpus").empty());
    // Switching off hides the message but leaves the text in the options, so the value is still
    // there if the option is switched on again.
    EXPECT_EQ(form->options().cpusValue, "1.5");
    EXPECT_TRUE(form->runButton()->isEnabled());
    // A list that only asks for a value shows it but does not block, also a checked list of blank entries.
    turnOn("--env");
    EXPECT_THAT(shownMessages("--env"), ElementsAre("Value required"));
    // Unlike the bad CPU count above, this message is only a reminder: Run stays enabled while it
    // shows.
    EXPECT_TRUE(form->runButton()->isEnabled());
    turnOn("--label");
    EXPECT_THAT(shownMessages("--label"), ElementsAre("Value required"));
    EXPECT_TRUE(form->runButton()->isEnabled());
}

TEST_F(DockerRunFormTest, AnIncompleteAWSChoiceSaysWhyAndBlocksRun) {
    state->setAWSCredentialProxyEnabled(true);
    // The block appears once the proxy is enabled. The click below relies on that, so the test
    // stops here if it is not visible.
    ASSERT_TRUE(form->awsBlock()->enabledToggle()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->awsErrorLine()->isVisibleTo(form.get()));
    form->awsBlock()->enabledToggle()->click();
    ASSERT_TRUE(form->awsChoice().enabled);
    // No profile in the test's AWS files: the choice names none.
    EXPECT_EQ(form->awsErrorLine()->text(), "Choose an AWS profile.");
    EXPECT_TRUE(form->awsErrorLine()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->runButton()->isEnabled());
    // Turned off while the choice is still switched on: the message changes to the new reason and
    // does not vanish, and Run stays blocked.
    state->setAWSCredentialProxyEnabled(false);
    EXPECT_EQ(form->awsErrorLine()->text(), "AWS Credential Proxy is disabled.");
    EXPECT_FALSE(form->runButton()->isEnabled());
}

TEST_F(DockerRunFormTest, TheMACFieldTidiesACompleteAddressAndKeepsPartialInput) {
    turnOn("--mac-address");
    // Eight of the twelve digits: the text must stay exactly as typed, lower case and without
    // colons, or the rest could not be typed naturally.
    type(field("--mac-address"), "0242ac11");
    EXPECT_EQ(field("--mac-address")->text(), "0242ac11");
    EXPECT_THAT(shownMessages("--mac-address"),
                ElementsAre("Use 12 hex digits, six hex pairs, or Cisco xxxx.xxxx.xxxx format."));
    // Completes the twelve digits. The text 0242ac110002 is split into pairs, capitalised and
    // joined with colons, giving 02:42:AC:11:00:02 in the field and in the options alike.
    type(field("--mac-address"), "0002");
    EXPECT_EQ(field("--mac-address")->text(), "02:42:AC:11:00:02");
    EXPECT_EQ(form->options().macAddressValue, "02:42:AC:11:00:02");
    EXPECT_TRUE(shownMessages("--mac-address").empty());
}

TEST_F(DockerRunFormTest, EntriesAreAddedAndRemovedWithTheirMessages) {
    turnOn("--label");
    ListEditor* labels = editor("--label");
    // A list keeps at least one entry, so the only row offers no way to remove it.
    EXPECT_TRUE(labels->removeButtons().front()->isHidden());
    labels->addRow();
    // Entries are addressed by id and not by position, so an edit reaches its own entry even when
    // others are added or removed.
    labels->editRow(labels->items()[0].id, "bad");
    labels->editRow(labels->items()[1].id, "a=b");
    // One message for two entries: "bad" has no equals sign, while "a=b" is accepted.
    EXPECT_THAT(shownMessages("--label"), ElementsAre("Use key=value."));
    EXPECT_FALSE(labels->removeButtons()[0]->isHidden());
    // Removes the bad entry. Its message must go with it, "a=b" moves up to first place, and as
    // the only entry left it loses its remove button again.
    QTest::mouseClick(labels->removeButtons()[0], Qt::LeftButton);
    EXPECT_THAT(form->options().labelValues, ElementsAre("a=b"));
    EXPECT_TRUE(shownMessages("--label").empty());
    EXPECT_TRUE(labels->removeButtons().front()->isHidden());
    EXPECT_TRUE(form->runButton()->isEnabled());
}

TEST_F(DockerRunFormTest, TheChooserFillsExactlyItsEntryAndDropsAVanishedOne) {
    turnOn("--env-file");
    ListEditor* files = editor("--env-file");
    files->addRow();
    // Only the second entry gets a path, with a blank on each side; the first stays empty so that
    // a choice landing in the wrong entry would be noticed.
    files->editRow(files->items()[1].id, " /srv/app/missing.env ");
    QList<QToolButton*> choose = files->findChildren<QToolButton*>(QString(), Qt::FindChildrenRecursively);
    // The editor holds other tool buttons too, so the choosers are picked out by their folder
    // symbol, one for each entry.
    choose.removeIf([](QToolButton* button) { return symbolName(button) != "folder"; });
    ASSERT_EQ(choose.size(), 2);
    EXPECT_EQ(choose[0]->accessibleName(), "Choose file");
    QTest::mouseClick(choose[1], Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Select Environment File");
    EXPECT_EQ(requests[0].message, "Choose the file to pass to docker run --env-file.");
    EXPECT_EQ(requests[0].kind, PathChoiceRequest::Kind::file);
    EXPECT_FALSE(requests[0].canCreateFolders);
    // The dialog starts in the folder of the path already entered, with the blanks around it
    // ignored: " /srv/app/missing.env " gives /srv/app.
    EXPECT_EQ(requests[0].startFolder, "/srv/app");
    answers.front()("/tmp/chosen.env");
    answers.pop_front();
    // The screen tasks must finish before the options are read, as the answer is dealt with in
    // them.
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    EXPECT_THAT(form->options().envFileValues, ElementsAre("", "/tmp/chosen.env"));

    // The buttons are looked up again, so no pointer from before the entry changed is used.
    choose = files->findChildren<QToolButton*>(QString(), Qt::FindChildrenRecursively);
    choose.removeIf([](QToolButton* button) { return symbolName(button) != "folder"; });
    QTest::mouseClick(choose[1], Qt::LeftButton);
    // The second choice starts from the path just filled in: /tmp/chosen.env gives /tmp.
    EXPECT_EQ(requests[1].startFolder, "/tmp");
    // The entry is removed while its choice is still open. The late answer then has no entry to go
    // to and must be dropped, not written into the one that is left.
    QTest::mouseClick(files->removeButtons()[1], Qt::LeftButton);
    answers.front()("/tmp/late.env");
    answers.pop_front();
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    EXPECT_THAT(form->options().envFileValues, ElementsAre(""));
}

TEST_F(DockerRunFormTest, PickersOfferTheEnginesNamesSortedOnceThenTheFormsValue) {
    EXPECT_THAT(form->availableDockerNetworkNames(), ElementsAre());
    // With no plug-ins reported the list still offers "local"; networks have no such fallback and
    // start empty.
    EXPECT_THAT(form->availableDockerVolumeDrivers(), ElementsAre("local"));
    // Three networks but two names: "web" occurs under two ids and is offered once, and "Bridge"
    // sorts ahead of it although it was given second.
    state->setDockerNetworks({NetworkRow{.id = "2", .name = "web"}, NetworkRow{.id = "1", .name = "Bridge"},
                              NetworkRow{.id = "3", .name = "web"}});
    EXPECT_THAT(form->availableDockerNetworkNames(), ElementsAre("Bridge", "web"));
    auto* network = static_cast<SingleValuePickerOptionRow*>(row("--network"));
    turnOn("--network");
    // The two names plus the prompt, which takes the first place.
    EXPECT_EQ(network->picker()->count(), 3);
    EXPECT_EQ(network->picker()->itemText(0), "Select network");
    // Reported drivers replace the fallback rather than join it, so "local" is gone.
    state->setDockerPlugins(DockerPluginSnapshot(DockerPluginSnapshot::ValuesByType{{"Volume", {"nfs"}}}));
    EXPECT_THAT(form->availableDockerVolumeDrivers(), ElementsAre("nfs"));
}

TEST_F(DockerRunFormTest, RunLooksFollowTheImageAndARunInProgress) {
    const QColor green = statusColor(form->runButton(), AccessibleStatus::running);
    // Compared as rgb() values, since two QColor objects can differ in their inner form and still
    // paint the same 8-bit colour.
    EXPECT_EQ(runFill().rgb(), green.rgb());
    // With no image selected the button is disabled and also dimmed, and the hint says what is
    // needed.
    state->selectImageIDs({});
    EXPECT_TRUE(form->selectImageHint()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->runButton()->isEnabled());
    EXPECT_TRUE(form->runButton()->isDimmed());
    state->selectImageIDs({"id-busybox"});
    state->setIsBatchActionRunning(true);
    EXPECT_EQ(form->runButton()->text(), "Running...");
    EXPECT_EQ(symbolName(form->runButton()), "hourglass");
    EXPECT_FALSE(form->runButton()->isEnabled());
    // Disabled as well, but for another reason: during a run the fill keeps its full green, so the
    // button looks busy and not unavailable.
    EXPECT_EQ(runFill().rgb(), green.rgb());
}

TEST_F(DockerRunFormTest, ARunWithoutASocketRaisesRunContainerFailedAndAQuickSecondPressDoesNothing) {
    turnOn("--env");
    type(editor("--env")->findChild<QLineEdit*>(), "KEY=value");
    const std::string text = printedDuring([&] {
        // Both clicks come before any draining, so the second arrives while the first run is still
        // pending. A fatal failure inside this lambda only leaves the lambda; the test goes on
        // after it.
        QTest::mouseClick(form->runButton(), Qt::LeftButton);
        QTest::mouseClick(form->runButton(), Qt::LeftButton);
        ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        drain(*state);
    });
    // A failed run must leave an error behind and also clear the running flag, or the button would
    // stay disabled for good.
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Run Container Failed");
    EXPECT_FALSE(state->isBatchActionRunning());
    const std::string line = "[DockerRunView] Running busybox:local with create body: ";
    const std::size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos) << text;
    // Searching again from one character past the first hit finds a second start of the same line,
    // if there is one.
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "a second run started";
    // The log shows which variables were set, never their values.
    const std::string logged = text.substr(first, text.find('\n', first) - first);
    EXPECT_THAT(logged, HasSubstr(R"("Env":["KEY="])"));
    EXPECT_THAT(logged, Not(HasSubstr("value")));
}

// One case of the table: whether the option is on, the text entered with it and the policy that
// must follow.
struct PullRow {
    const char* name;
    bool enabled;
    const char* value;
    DockerSocket::PullPolicy policy;
};

class DockerRunPullPolicyTest : public ::testing::TestWithParam<PullRow> {};

TEST_P(DockerRunPullPolicyTest, ChoosesThePolicy) {
    DockerRunOptions options;
    options.pullEnabled = GetParam().enabled;
    options.pullValue = GetParam().value;
    // pullPolicy is static and works from the options alone, so these cases need neither a form
    // nor a state.
    EXPECT_EQ(DockerRunView::pullPolicy(options), GetParam().policy);
}

using Policy = DockerSocket::PullPolicy;
// A switched-off option gives missing whatever its text. When it is on, blanks around the text are
// ignored, so " never\n" counts as never, but case is not: "Always", like an unknown word or a
// blank text, falls back to missing.
const PullRow pullRows[] = {
    {"off_whatever_the_text", false, "always", Policy::missing},
    {"always", true, "always", Policy::always},
    {"never_with_blanks", true, " never\n", Policy::never},
    {"capital_letter", true, "Always", Policy::missing},
    {"other_word", true, "latest", Policy::missing},
    {"blank", true, " ", Policy::missing},
};
// The row names keep to letters and underscores, as GoogleTest accepts only letters, digits and
// underscores in the names of parameterised cases.
INSTANTIATE_TEST_SUITE_P(Table, DockerRunPullPolicyTest, ::testing::ValuesIn(pullRows), CaseName());

} // namespace
} // namespace pallinor::test
