// The settings form on the offscreen platform over one state: forms in step, every control reaching its setter
// and saver, rows that come and go, the executable pickers, the socket and AWS detections with the real docker
// and aws, and the AWS version runs behind "Default region" and a change of executable.
#include "app/ui/settings/PreferencesView.h"
#include "app/ui/settings/ExecutablePicker.h"
#include "app/ui/settings/PreferenceRows.h"
#include "app/ui/settings/SegmentedPicker.h"

#include "SettingsScreenTest.h"
#include "app/ui/kit/ElidingLabel.h"
#include "app/ui/kit/SectionBox.h"
#include "support/CaseName.h"
#include "support/FakeAWSCommand.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPeers.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

namespace pallinor::test {
namespace {

namespace fs = std::filesystem;

// The status row whose label is `label`.
PreferenceStatusRow* statusRow(const QWidget* form, const QString& label, int occurrence = 0) {
    // Counts matching rows only: seen++ is reached after the label has matched, so occurrence 1 is
    // the second row with this label, however many others lie between. Hidden rows are found as
    // well, which lets tests check that a row is hidden.
    int seen = 0;
    for (auto* row : form->findChildren<PreferenceStatusRow*>()) {
        // The row's own label is its direct child; a label deeper inside the value must not be
        // taken for the title.
        const auto* title = row->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        if (title != nullptr && title->text() == label && seen++ == occurrence) {
            return row;
        }
    }
    // Records a failure without ending the test. The null result is accepted by shown(), but not
    // by callers that go on to use the row.
    ADD_FAILURE() << "no status row " << label.toStdString();
    return nullptr;
}

// The value row "Version:" of the Docker section (0) or of the AWS one (1).
PreferenceValueRow* versionRow(const QWidget* form, int section) {
    // Goes by creation order and includes hidden rows, so the index stays the same whether or not
    // a version is known.
    return form->findChildren<PreferenceValueRow*>().at(section);
}

// Returns the first match in the object tree, hidden or not. With several account label rows that
// is the field of the first row.
QLineEdit* fieldWithPlaceholder(const QWidget* form, const QString& placeholder) {
    for (auto* field : form->findChildren<QLineEdit*>()) {
        if (field->placeholderText() == placeholder) {
            return field;
        }
    }
    ADD_FAILURE() << "no field " << placeholder.toStdString();
    return nullptr;
}

// Narrows a button search to one section, since captions such as "Browse" and "Auto-detect" occur
// in more than one. If the title is missing, the failure is recorded and the whole form is
// returned, so that the caller still has a valid root to search.
const QWidget* section(const QWidget* form, const QString& title) {
    for (auto* box : form->findChildren<SectionBox*>()) {
        if (box->titleLabel()->text() == title) {
            return box;
        }
    }
    ADD_FAILURE() << "no section " << title.toStdString();
    return form;
}

// A click on the box itself: the toggle's row is wider than its box and title.
void clickToggle(QCheckBox* box) {
    // The assertion leaves only this helper, not the calling test, which goes on after the
    // recorded failure.
    ASSERT_NE(box, nullptr);
    // Six pixels from the left edge at half height lies on the box: for a height of 20 the point
    // is (6, 10).
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Treats a null widget as not shown. Visibility is judged relative to the form, so it reflects
// what the form hides and not the state of its window.
bool shown(const QWidget* widget, const QWidget* form) {
    return widget != nullptr && widget->isVisibleTo(form);
}

// The fixture for tests that need no Docker daemon. The state is not made in SetUp but by the
// first makeForm(), so that a test can still change the stored defaults.
class PreferencesViewTest : public SettingsScreenTest {
protected:
    // Writes the starting values into the defaults before any state exists: both runtimes on, the
    // Get Started preview off. Tests that need others overwrite them before makeForm().
    void SetUp() override {
        defaults->setBool("firstRunPreviewEnabled", false);
        defaults->setBool("dockerEnabled", true);
        defaults->setBool("containerEnabled", true);
    }

    // Makes the state only if there is none yet. A second call therefore gives another form on the
    // same state, and a state the test has prepared itself is kept. The window created by show()
    // owns the form.
    PreferencesView* makeForm() {
        if (!state) {
            makeStateWith();
        }
        return show(new PreferencesView(*state));
    }

    // A fake `aws` answering --version with `version` after `delayMilliseconds`.
    static std::unique_ptr<FakeAWSCommand> fakeAWS(const std::string& version, int delayMilliseconds) {
        auto aws = std::make_unique<FakeAWSCommand>();
        // The newline ends the output as a command line tool would; the form shows the version
        // without it, as the comparisons in the tests expect.
        aws->reply({"--version"}, version + "\n", 0, "", delayMilliseconds);
        return aws;
    }

    // Counts the calls whose arguments are exactly --version, so that other uses of the same
    // executable do not change the number.
    static int versionRuns(const FakeAWSCommand& aws) {
        int runs = 0;
        for (const FakeAWSCommand::Call& call : aws.calls()) {
            runs += call.arguments == std::vector<std::string>{"--version"} ? 1 : 0;
        }
        return runs;
    }
};

TEST_F(PreferencesViewTest, TwoFormsOnOneStateStayInStep) {
    PreferencesView* window = makeForm();
    PreferencesView* page = makeForm();
    auto* pageBackend = page->findChild<SegmentedPicker*>();
    ASSERT_TRUE(shown(pageBackend, page));

    // SetUp switched the container runtime on, so this click switches it off. Only the first form
    // is touched, and the expectations look at the second one and at the saved value.
    clickToggle(test::findWidgetById<QCheckBox>("preferences.containerEnabled", window));
    EXPECT_FALSE(shown(statusRow(page, "Location:"), page));
    EXPECT_FALSE(test::findWidgetById<QCheckBox>("preferences.containerEnabled", page)->isChecked());
    EXPECT_EQ(defaults->getBool("containerEnabled"), false);

    // The colour chosen in one form shows in the other, and is saved.
    auto* pageColor = page->findChildren<SegmentedPicker*>().front();
    button(window, "Dark")->click();
    // Index 2 is the "Dark" segment. The click went to the other form, so the selection can only
    // have come here through the shared state.
    EXPECT_EQ(pageColor->selectedIndex(), 2);
    EXPECT_EQ(state->appAppearance(), AppAppearance::dark);
    EXPECT_EQ(defaults->getString("appAppearance"), "dark");
}

TEST_F(PreferencesViewTest, EachControlCallsItsSetterAndIsSaved) {
    // Gives this switch a known start. The loop inverts every box, so the values saved afterwards
    // are the opposites: the two runtimes go from true to false, the proxy and the preview from
    // false to true.
    defaults->setBool("awsCredentialProxyEnabled", false);
    PreferencesView* form = makeForm();
    for (const char* identifier : {"preferences.containerEnabled", "preferences.dockerEnabled",
                                   "preferences.awsCredentialProxyEnabled", "preferences.showGetStartedPreview"}) {
        auto* box = test::findWidgetById<QCheckBox>(identifier, form);
        ASSERT_NE(box, nullptr) << identifier;
        const bool before = box->isChecked();
        // The box is clicked like a user would, so the whole way from the widget through the
        // setter to the defaults is covered.
        clickToggle(box);
        EXPECT_EQ(box->isChecked(), !before) << identifier << ": the state's new value shows";
    }
    EXPECT_EQ(defaults->getBool("containerEnabled"), false);
    EXPECT_EQ(defaults->getBool("dockerEnabled"), false);
    EXPECT_EQ(defaults->getBool("awsCredentialProxyEnabled"), true);
    EXPECT_EQ(defaults->getBool("firstRunPreviewEnabled"), true);

    // The loop left the container runtime off, which hides the Backend picker, and button() finds
    // visible buttons only. It has to be on again before "Use API" can be clicked.
    clickToggle(test::findWidgetById<QCheckBox>("preferences.containerEnabled", form));
    button(form, "Use API")->click();
    EXPECT_EQ(defaults->getString("containerBackendMode"), "api");

    auto combos = form->findChildren<QComboBox*>();
    // An assertion, since both combo boxes are then taken by position: the AWS resolver first, the
    // terminal second.
    ASSERT_EQ(combos.size(), 2);
    QComboBox* resolver = combos[0];
    // QComboBox emits activated only for a choice by the user, so the test emits it itself. The
    // emission alone does not move the combo's index.
    resolver->activated(1);
    EXPECT_EQ(defaults->getString("awsResolverMode"), "sdk");
    QComboBox* terminal = combos[1];
    // Looks the entry up by its text, so the position of this terminal in the list does not
    // matter.
    terminal->activated(terminal->findText("Ghostty"));
    EXPECT_EQ(defaults->getString("selectedTerminalBundleID"), ghosttyBundleID);
    // As emitting the signal left the index alone, this text shows that the state's new value came
    // back to the combo box.
    EXPECT_EQ(terminal->currentText(), "Ghostty");
}

TEST_F(PreferencesViewTest, RowsFollowTheSwitchesAndTheValues) {
    // Overrides SetUp, so the form is first built with both runtimes off and has to hide rows from
    // the start, not just on a later change.
    defaults->setBool("containerEnabled", false);
    defaults->setBool("dockerEnabled", false);
    PreferencesView* form = makeForm();
    EXPECT_FALSE(shown(form->findChildren<SegmentedPicker*>().at(1), form)) << "the Backend picker";
    EXPECT_FALSE(shown(statusRow(form, "Location:"), form));
    EXPECT_FALSE(shown(statusRow(form, "Socket Path:"), form));
    EXPECT_FALSE(shown(fieldWithPlaceholder(form, "Default region"), form));

    // From here on the state is changed directly, without a click, so the form has to follow the
    // state's changes by itself.
    AppStateFields& fields = *state;
    fields.setContainerEnabled(true);
    fields.setContainerBackendMode(ContainerBackendMode::api);
    fields.setDockerEnabled(true);
    state->setAWSCredentialProxyEnabled(true);
    EXPECT_TRUE(shown(form->findChildren<SegmentedPicker*>().at(1), form)) << "api mode too";
    EXPECT_TRUE(shown(statusRow(form, "Location:"), form));
    EXPECT_TRUE(shown(fieldWithPlaceholder(form, "Default region"), form));
    // An enabled section alone is not enough: the version row needs a value as well, and appears
    // below as soon as one is set.
    EXPECT_FALSE(shown(versionRow(form, 0), form)) << "no Docker version yet";
    EXPECT_FALSE(shown(versionRow(form, 1), form)) << "no AWS version";
    fields.setDockerVersion("Docker version 28.0.1");
    EXPECT_TRUE(shown(versionRow(form, 0), form));
    EXPECT_EQ(versionRow(form, 0)->value(), "Docker version 28.0.1");

    PreferenceStatusValue* location = statusRow(form, "Location:")->value();
    // An unset location is shown as a state of its own with a fixed text. The accessible name puts
    // the state into words in front of that text, so it does not depend on how the row is drawn.
    EXPECT_EQ(location->state(), PreferenceStatusState::missing);
    EXPECT_EQ(location->text(), "Not configured");
    EXPECT_EQ(location->accessibleName(), "Missing: Not configured");
    EXPECT_EQ(statusRow(form, "AWS CLI:")->value()->text(), "Not configured");

    // Long values keep both ends: a path on one line, a socket on at most two.
    const std::string longPath = "/opt/" + std::string(300, 'a') + "/bin/container";
    // The 300 repeated letters make this path 319 characters long and the socket address 324, far
    // more than the 760 pixel window can show on the allowed lines.
    fields.setContainerRuntimeLocation(longPath);
    fields.setDockerSocketLocation("unix:///run/" + std::string(300, 's') + "/docker.sock");
    // The expected line counts are exact: the path has no line break, and the socket address has
    // one and so fills both of its lines.
    for (const auto& [label, lines] : {std::pair{"Location:", 1}, std::pair{"Socket Path:", 2}}) {
        PreferenceStatusValue* value = statusRow(form, label)->value();
        EXPECT_EQ(value->state(), PreferenceStatusState::configured);
        const QString drawn = value->findChild<ElidingLabel*>()->text();
        // Line breaks separate the lines, so the number of lines is one more than the number of
        // breaks.
        EXPECT_EQ(drawn.count('\n') + 1, lines) << label;
        // U+2026 is the ellipsis. Together with the next two checks it shows that the middle was
        // cut: the path still begins with "/" and ends in "tainer", the socket address begins with
        // "u" and ends in "r.sock".
        EXPECT_TRUE(drawn.contains(QChar(0x2026))) << label;
        EXPECT_EQ(drawn.front(), value->text().front()) << label;
        EXPECT_TRUE(drawn.endsWith(value->text().right(6))) << label;
    }
}

// A path as the picker receives it and the folder in which the dialog should open for it.
struct StartFolderCase {
    std::string name;
    std::string startingPath;
    std::string folder;
};

void PrintTo(const StartFolderCase& row, std::ostream* out) {
    *out << row.name;
}

// Needs neither a state nor a window, since pickerStartFolder depends only on its argument and the
// file system.
class PickerStartFolderTest : public ::testing::TestWithParam<StartFolderCase> {};

TEST_P(PickerStartFolderTest, OpensInTheFolderOrTheOneHoldingIt) {
    // A folder is returned as it is, and anything else gives the folder part of the path.
    // "/usr/nothing/here" becomes "/usr/nothing" although that does not exist either: the function
    // goes up one level and does not search for an existing parent. "/bin/sh" must give "/bin"
    // even where /bin is a link, so links are not resolved.
    EXPECT_EQ(pickerStartFolder(GetParam().startingPath), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(Table, PickerStartFolderTest,
                         ::testing::Values(StartFolderCase{"a_folder", "/usr/bin", "/usr/bin"},
                                           StartFolderCase{"a_file", "/bin/sh", "/bin"},
                                           StartFolderCase{"nothing_there", "/usr/nothing/here", "/usr/nothing"}),
                         CaseName());

TEST_F(PreferencesViewTest, BrowseAsksForOneFileWhereTheLocationPointsAndSavesTheChoice) {
    PreferencesView* form = makeForm();
    // The click only records a request; the reply is held back until answer() is called, so the
    // request can be examined first.
    button(section(form, "Container Runtime"), "Browse")->click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Select Container Runtime");
    EXPECT_EQ(requests[0].message, "Choose the container executable (e.g., /usr/bin/container).");
    EXPECT_EQ(requests[0].kind, PathChoiceRequest::Kind::file);
    EXPECT_FALSE(requests[0].canCreateFolders);
    // With no location set, the dialog points at /usr/local/bin. Whether that exists depends on
    // the machine, and without it the folder above is used, as in the table of start folders.
    EXPECT_EQ(requests[0].startFolder, fs::is_directory("/usr/local/bin") ? "/usr/local/bin" : "/usr/local");
    // An empty answer stands for a cancelled dialog and must leave the location unset.
    answer(std::nullopt);
    EXPECT_EQ(state->containerRuntimeLocation(), std::nullopt) << "cancelled";

    const fs::path executable = folder.path() / "tools" / "container";
    fs::create_directories(executable.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // picker is given its path.
    std::ofstream(executable) << "#!/bin/sh\n";
    button(section(form, "Container Runtime"), "Browse")->click();
    answer(executable.string());
    EXPECT_EQ(state->containerRuntimeLocation(), executable.string());
    EXPECT_EQ(statusRow(form, "Location:")->value()->text().toStdString(), executable.string());
    button(section(form, "Container Runtime"), "Browse")->click();
    // Now the location is a file, so the dialog opens in the folder that holds it. back() is
    // needed because requests keeps the earlier ones too.
    EXPECT_EQ(requests.back().startFolder, executable.parent_path().string());
    // Settles this request although nothing more is checked: answer() serves the oldest one first,
    // so a request left open would receive the answer meant for the Docker picker below.
    answer(std::nullopt);

    // A late answer, after the form went, is still saved.
    button(section(form, "Docker"), "Browse")->click();
    EXPECT_EQ(requests.back().title, "Select Docker Runtime");
    // Destroying the form takes it out of its window, so the window does not delete it a second
    // time. The request is still open, and its reply must reach the state without the form.
    delete form;
    answer(executable.string());
    EXPECT_EQ(state->dockerRuntimeLocation(), executable.string());
    EXPECT_EQ(defaults->getString("dockerRuntimeLocation"), executable.string());
}

TEST_F(PreferencesViewTest, SocketDetectionWithoutALocationSaysDockerNotFound) {
    makeStateWith();
    AppStateFields& fields = *state;
    // Cleared after the state was made, so the result does not depend on a location the state may
    // already have. makeForm() then keeps this state.
    fields.setDockerRuntimeLocation(std::nullopt);
    PreferencesView* form = makeForm();
    // The Docker section has two "Auto-detect" buttons; in reading order number 1 is the second,
    // the one for the socket.
    button(section(form, "Docker"), "Auto-detect", 1)->click();
    // Detection runs as a task, so its outcome is certain to be there only after the drain.
    drainScreens();
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Docker Not Found");
    EXPECT_EQ(state->activeError()->message, "Please set the Docker runtime location first.");
}

// Takes the ::testing::Test base from DockerPeerTest and adds only SettingsScreens;
// SettingsScreenTest would bring a second one. It therefore has to call tearDownScreens() itself.
class PreferencesDockerTest : public DockerPeerTest, public SettingsScreens {
protected:
    void SetUp() override {
        DockerPeerTest::SetUp();
        // A skip or a fatal failure in the base's SetUp returns from that function alone. Without
        // this check the set-up would go on without a usable Docker peer.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Done before the state is made, so everything the state starts already sees the Docker
        // environment.
        exportDockerEnvironment(environment_);
        defaults->setBool("firstRunPreviewEnabled", false);
        defaults->setString("dockerRuntimeLocation", dockerCLIPath());
        makeStateWith();
    }
    void TearDown() override {
        // Waits for the running tasks before the environment is put back, so none of them sees it
        // change. This also works after a skipped SetUp, as the missing state is checked for.
        tearDownScreens();
        environment_.restore();
    }

    // Holds the changes to the process environment so that TearDown can undo them; later tests in
    // the same process would otherwise inherit them.
    EnvironmentChanges environment_;
};

TEST_F(PreferencesDockerTest, SocketDetectionWithTheRealDockerShowsTheSocket) {
    PreferencesView* form = show(new PreferencesView(*state));
    button(section(form, "Docker"), "Auto-detect", 1)->click();
    drainScreens();
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Socket Detected");
    EXPECT_EQ(state->activeError()->message, "Docker socket location: unix://" + dockerSocket());
    EXPECT_EQ(statusRow(form, "Socket Path:")->value()->text().toStdString(), "unix://" + dockerSocket());
}

TEST_F(PreferencesViewTest, AWSAutoDetectShowsTheDetectedPathAndItsRealVersion) {
    defaults->setBool("awsCredentialProxyEnabled", true);
    PreferencesView* form = makeForm();
    button(section(form, "AWS Credential Proxy"), "Auto-detect")->click();
    // Repeats the order of detection: the first existing candidate wins. With aws in both
    // /usr/local/bin and /usr/bin, the one in /usr/local/bin is expected.
    std::string expected;
    for (const char* candidate : {"/opt/homebrew/bin/aws", "/usr/local/bin/aws", "/usr/bin/aws", "/bin/aws"}) {
        if (expected.empty() && fs::exists(candidate)) {
            expected = candidate;
        }
    }
    EXPECT_EQ(statusRow(form, "AWS CLI:")->value()->text().toStdString(), expected);
    EXPECT_EQ(defaults->getString("awsCLIBinaryPath"), expected);
    // The path is there at once, but the version comes from running the executable, so its row
    // appears later and has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return shown(versionRow(form, 1), form); }));
    // Only the major version is fixed, since the rest depends on the AWS CLI installed on the
    // machine.
    EXPECT_THAT(versionRow(form, 1)->value().toStdString(), ::testing::StartsWith("aws-cli/2"));
}

TEST_F(PreferencesViewTest, TwentyKeystrokesInDefaultRegionStartOneVersionRunAndKeepTheField) {
    // A version run takes a second here, which gives the typing time to overlap with it. A run
    // started for each keystroke would show up in the count at the end.
    const auto aws = fakeAWS("aws-cli/2.99.0 slow", 1000);
    defaults->setBool("awsCredentialProxyEnabled", true);
    PreferencesView* form = makeForm();
    // Set once the form exists, so that the form reacts to the change of path and the fake is the
    // executable asked for its version.
    state->setAWSCLIBinaryPath(aws->path());
    QLineEdit* region = fieldWithPlaceholder(form, "Default region");
    region->setFocus();
    // A widget has the keyboard focus only in an active window, so the hasFocus() check below
    // would be unreliable without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(region->window()));
    const QString typed = "eu-central-1-abcdefg";
    ASSERT_EQ(typed.size(), 20);
    QTest::keyClicks(region, typed);
    EXPECT_EQ(region->text(), typed);
    EXPECT_TRUE(region->hasFocus());
    EXPECT_EQ(region->cursorPosition(), 20);
    // Each keystroke is saved, so after the last one the defaults hold the whole text without the
    // field having been left.
    EXPECT_EQ(defaults->getString("awsDefaultRegion"), typed.toStdString());
    ASSERT_TRUE(waitUntil([&] { return shown(versionRow(form, 1), form); }));
    EXPECT_EQ(versionRow(form, 1)->value(), "aws-cli/2.99.0 slow");
    // Counted only after the version is shown: twenty changes of the region must not have added to
    // the one run caused by the change of path.
    EXPECT_EQ(versionRuns(*aws), 1);
}

TEST_F(PreferencesViewTest, AfterASwitchFromASlowExecutableToAFastOneTheFastVersionStays) {
    // The delays make the runs finish in the opposite order of their start: the slow one still has
    // most of its 1500 ms to go when the fast one answers at once.
    const auto slow = fakeAWS("aws-cli/slow", 1500);
    const auto fast = fakeAWS("aws-cli/fast", 0);
    defaults->setBool("awsCredentialProxyEnabled", true);
    PreferencesView* form = makeForm();
    button(section(form, "AWS Credential Proxy"), "Browse")->click();
    EXPECT_EQ(requests.back().title, "Select AWS CLI");
    answer(slow->path());
    // The switch must come after the slow run has really begun; otherwise there would be no late
    // result to arrive and the test would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return versionRuns(*slow) == 1; }));
    button(section(form, "AWS Credential Proxy"), "Browse")->click();
    EXPECT_EQ(requests.back().startFolder, fs::path(slow->path()).parent_path().string());
    answer(fast->path());
    ASSERT_TRUE(waitUntil([&] { return shown(versionRow(form, 1), form); }));
    EXPECT_EQ(versionRow(form, 1)->value(), "aws-cli/fast");
    // Long enough for the slow run to end and be dropped.
    QTest::qWait(2000);
    // The same check again after the wait of 2000 ms, which is longer than the slow run's 1500 ms:
    // its late result must not replace the newer one.
    EXPECT_EQ(versionRow(form, 1)->value(), "aws-cli/fast");
    EXPECT_EQ(statusRow(form, "AWS CLI:")->value()->text().toStdString(), fast->path());
}

TEST_F(PreferencesViewTest, AccountLabelRowsSaveEachKeystrokeWithoutBeingRebuilt) {
    defaults->setBool("awsCredentialProxyEnabled", true);
    PreferencesView* form = makeForm();
    button(form, "Add")->click();
    button(form, "Add")->click();
    ASSERT_EQ(state->awsAccountLabels().size(), 2u);
    // Two rows have this placeholder, and the first one is returned. The pointer is kept to
    // recognise the same widget after typing.
    QLineEdit* accountId = fieldWithPlaceholder(form, "Account ID");
    accountId->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(accountId->window()));
    QTest::keyClicks(accountId, "12");
    // Comparing pointers shows that the row is still the same object: rebuilding the rows on each
    // change would have created a new field and lost the focus.
    EXPECT_EQ(fieldWithPlaceholder(form, "Account ID"), accountId) << "the same row";
    EXPECT_TRUE(accountId->hasFocus());
    // Number 1 is the check box of the second row. The first row must keep its own values, as the
    // next checks show, so each change reaches the label it belongs to.
    clickToggle(qobject_cast<QCheckBox*>(button(section(form, "AWS Credential Proxy"), "High risk", 1)));
    EXPECT_EQ(state->awsAccountLabels()[0].accountId, "12");
    EXPECT_FALSE(state->awsAccountLabels()[0].isHighRisk);
    EXPECT_TRUE(state->awsAccountLabels()[1].isHighRisk);
    const std::optional<UserDefaults::Data> saved = defaults->getData("awsAccountLabels");
    ASSERT_TRUE(saved);
    // The account number is saved as a JSON string, in quotes, and not as a number, which would
    // drop leading zeros.
    EXPECT_THAT(std::string(saved->begin(), saved->end()), ::testing::HasSubstr("\"accountId\":\"12\""));
}

TEST_F(PreferencesViewTest, Screenshot) {
    defaults->setBool("awsCredentialProxyEnabled", true);
    defaults->setString("dockerRuntimeLocation", "/usr/bin/docker");
    PreferencesView* form = makeForm();
    // Lets the event loop run briefly so that the layout has settled before the drawn texts are
    // compared.
    QTest::qWait(50);
    // Short values with room to spare show whole: a value given exactly its natural width lost its middle once.
    for (const ElidingLabel* value : form->findChildren<ElidingLabel*>()) {
        // Hidden labels are left out, because they need not have been given their final width.
        if (value->isVisible()) {
            EXPECT_EQ(value->text().toStdString(), value->fullText().toStdString());
        }
    }
    // An empty result counts as a failure to save the picture.
    EXPECT_FALSE(saveScreenshot(*form->window(), "preferences").empty());
}

} // namespace
} // namespace pallinor::test
