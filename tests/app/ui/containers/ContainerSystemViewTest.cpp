// The Container System page: its cards and buttons for each status and health (a table), and, over the fake
// `container`, what it runs when shown (nothing without a `container`; a status load retried once after two
// seconds of the scheduler, then the logs), the releases link and the stop confirmation.
#include "app/ui/containers/ContainerSystemView.h"
#include "app/ui/containers/ContainerRuntimeHeaderCard.h"
#include "app/ui/containers/ContainerSystemLogsPanel.h"
#include "app/ui/containers/ContainerSystemStatusCard.h"

#include "../help/RecordingWorkspace.h"
#include "app/state/FakeContainerStateTest.h"
#include "app/state/WebAddresses.h"
#include "app/ui/kit/ConfirmationDialog.h"
#include "app/ui/kit/LogTextView.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SheetBinding.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "support/CaseName.h"
#include "support/ui/Screenshot.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace pallinor::test {
namespace {

using Call = std::vector<std::string>;

// True when the label shows the symbol drawn in the colour, at the size it shows.
bool drawnIn(const QLabel* label, const std::string& symbol, const QColor& colour) {
    // The symbol is drawn again at the width the label's own pixmap has, so a wrong size cannot
    // fail here; callers check the width on its own. The format is converted first because images
    // of different formats do not compare equal even when they look the same.
    const QImage shown = label->pixmap().toImage();
    return symbolName(label).toStdString() == symbol &&
           shown == tintedSymbolPixmap(symbol, shown.width(), colour).toImage().convertToFormat(shown.format());
}

// The titles of the page's buttons that a user sees.
std::vector<std::string> visibleButtons(const QWidget& page) {
    // Titles come in the order findChildren gives, and callers compare them as a list, so a
    // changed order of the buttons fails too. isVisibleTo asks whether a button would show if the
    // page did, which also works for a page that is never shown. Passing a card in place of the
    // page limits the search to that card.
    std::vector<std::string> titles;
    for (const QPushButton* button : page.findChildren<QPushButton*>()) {
        if (button->isVisibleTo(&page)) {
            titles.push_back(button->text().toStdString());
        }
    }
    return titles;
}

struct StatusCase {
    std::string name;
    // Every case has to give a status, as the test dereferences it unchecked.
    std::optional<std::string> status;
    std::string symbol;
    AccessibleStatus kind;
    std::string title;
    bool startEnabled;
    bool stopEnabled;
};

void PrintTo(const StatusCase& test, std::ostream* out) {
    *out << test.name;
}

// TestWithParam already brings the GoogleTest base class, so the state comes from the plain
// harness, which the markup test below simply creates as a local object.
class ContainerSystemViewStatusTest : public ::testing::TestWithParam<StatusCase>, public AppStateHarness {};

TEST_P(ContainerSystemViewStatusTest, ShowsTheStatusWithItsSymbolAndTheButtonsItAllows) {
    const StatusCase& test = GetParam();
    const auto state = makeState();
    state->setContainerVersion("container CLI version 0.5.0");
    state->setSystemStatus(SystemStatus{*test.status});
    // The page is built but never shown, so the work it does on show cannot replace the status set
    // above. That is why visibility is asked relative to the page.
    const ContainerSystemView page(*state);
    const ContainerSystemStatusCard& card = *page.statusCard();
    ASSERT_TRUE(card.isVisibleTo(&page));
    EXPECT_FALSE(page.serviceManagementCard()->isVisibleTo(&page));
    EXPECT_TRUE(page.headerCard()->installedForm()->isVisibleTo(&page));
    EXPECT_EQ(page.headerCard()->versionLabel()->text(), "container CLI version 0.5.0");
    EXPECT_TRUE(drawnIn(card.symbolLabel(), test.symbol, statusColor(&card, test.kind)));
    // drawnIn takes its size from the label, so the 8 pixels need this check of their own. The
    // header's health symbol is 10 wide.
    EXPECT_EQ(card.symbolLabel()->pixmap().width(), 8) << "the small symbol while no display option is on";
    EXPECT_EQ(card.titleLabel()->text().toStdString(), test.title);
    EXPECT_EQ(card.statusLabel()->text().toStdString(), *test.status);
    EXPECT_EQ(card.startButton()->isEnabled(), test.startEnabled);
    EXPECT_EQ(card.stopButton()->isEnabled(), test.stopEnabled);
    EXPECT_EQ(visibleButtons(card), (std::vector<std::string>{"Start", "Stop"}));
    EXPECT_FALSE(card.unavailableLabel()->isVisibleTo(&page));
    EXPECT_TRUE(page.logsPanel()->isVisibleTo(&page));
}

// Only the exact text "running" disables Start, and only "stopped" disables Stop; the other texts
// leave both enabled. "Running" therefore has the same title as the running case but the unknown
// symbol and both buttons. The title raises the first character alone: "not running" becomes "Not
// running", while the status label keeps the text as it came.
INSTANTIATE_TEST_SUITE_P(
    Statuses, ContainerSystemViewStatusTest,
    ::testing::Values(
        StatusCase{"unregistered", "unregistered", "xmark.octagon.fill", AccessibleStatus::unavailable, "Unregistered",
                   true, true},
        StatusCase{"stopped", "stopped", "questionmark.circle", AccessibleStatus::unknown, "Stopped", true, false},
        StatusCase{"running", "running", "checkmark.circle.fill", AccessibleStatus::running, "Running", false, true},
        StatusCase{"running_in_other_case_is_not_running", "Running", "questionmark.circle", AccessibleStatus::unknown,
                   "Running", true, true},
        StatusCase{"only_the_first_character_is_raised", "not running", "questionmark.circle",
                   AccessibleStatus::unknown, "Not running", true, true}),
    CaseName());

TEST(ContainerSystemViewMarkupTest, RuntimeTextsAreNeverMarkup) {
    AppStateHarness harness;
    const auto state = harness.makeState();
    state->setContainerVersion("<b>0.5.0</b>");
    state->setSystemStatus(SystemStatus{"<i>odd</i>"});
    const ContainerSystemView page(*state);
    for (const QLabel* label :
         {page.headerCard()->versionLabel(), page.statusCard()->titleLabel(), page.statusCard()->statusLabel()}) {
        // A QLabel left at its default format guesses from the text whether it is rich text, and
        // these strings would then be drawn as bold or italic.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    // Raising the first character changes nothing here, since that character is "<".
    EXPECT_EQ(page.statusCard()->titleLabel()->text(), "<i>odd</i>");
}

struct HealthCase {
    std::string name;
    ContainerAPIServiceHealth health;
    std::string symbol;
    AccessibleStatus kind;
    std::string title;
    // Either the fixed sentence for the health or, for an unavailable service, the message it came
    // with.
    std::string detail;
};

void PrintTo(const HealthCase& test, std::ostream* out) {
    *out << test.name;
}

class ContainerSystemViewHealthTest : public ::testing::TestWithParam<HealthCase>, public AppStateHarness {};

TEST_P(ContainerSystemViewHealthTest, APIModeShowsTheHealthAndNoStartStopOrLogs) {
    const HealthCase& test = GetParam();
    // Stored before makeState builds the state over these defaults, so the page is laid out for
    // API mode from the start.
    defaults->setString("containerBackendMode", "api");
    const auto state = makeState();
    state->setContainerVersion("0.5.0"); // not looked at in API mode
    // In command-line mode this status would show the status card with Start enabled. Setting it
    // proves that the card is hidden because of the mode and not for want of data.
    state->setSystemStatus(SystemStatus{"stopped"});
    state->setContainerAPIServiceHealth(test.health);
    const ContainerSystemView page(*state);
    const ContainerRuntimeHeaderCard& header = *page.headerCard();
    EXPECT_TRUE(header.apiForm()->isVisibleTo(&page));
    EXPECT_FALSE(header.missingForm()->isVisibleTo(&page));
    EXPECT_FALSE(header.installedForm()->isVisibleTo(&page));
    // The colour is asked for the header and not for the page, as statusColor takes the widget it
    // is meant for.
    EXPECT_TRUE(drawnIn(header.healthSymbolLabel(), test.symbol, statusColor(&header, test.kind)));
    EXPECT_EQ(header.healthSymbolLabel()->pixmap().width(), 10);
    EXPECT_EQ(header.healthTitleLabel()->text().toStdString(), test.title);
    EXPECT_EQ(header.healthDetailLabel()->text().toStdString(), test.detail);
    EXPECT_TRUE(header.healthDetailLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(page.serviceManagementCard()->isVisibleTo(&page));
    EXPECT_FALSE(page.statusCard()->isVisibleTo(&page));
    EXPECT_FALSE(page.logsPanel()->isVisibleTo(&page));
    // Searches the whole page, so this also shows that Start, Stop and the releases link are
    // hidden.
    EXPECT_EQ(visibleButtons(page), (std::vector<std::string>{"Refresh"}));
    // The command's name is inline code; the backticks are not shown.
    EXPECT_EQ(header.apiNoteLabel()->textFormat(), Qt::RichText);
    EXPECT_TRUE(header.apiNoteLabel()->text().contains("<code>container --version</code>"));
    EXPECT_FALSE(header.apiNoteLabel()->text().contains('`'));
}

// The two unavailable cases differ only in the message: "connection refused" is shown as it is,
// while an empty one is replaced by a standard sentence so that the detail line is never blank.
INSTANTIATE_TEST_SUITE_P(
    Healths, ContainerSystemViewHealthTest,
    ::testing::Values(HealthCase{"ready", ContainerAPIServiceHealth::ready(), "checkmark.circle.fill",
                                 AccessibleStatus::running, "Container API services are ready",
                                 "Container, image, network, volume, and machine APIs responded successfully."},
                      HealthCase{"unknown", ContainerAPIServiceHealth::unknown(), "questionmark.circle",
                                 AccessibleStatus::unknown, "Container API service health is unknown",
                                 "Refresh to check whether the installed Container API services are responding."},
                      HealthCase{"unavailable_with_its_message",
                                 ContainerAPIServiceHealth::unavailable("connection refused"), "xmark.octagon.fill",
                                 AccessibleStatus::unavailable, "Container API services are unavailable",
                                 "connection refused"},
                      HealthCase{"unavailable_with_an_empty_message", ContainerAPIServiceHealth::unavailable(""),
                                 "xmark.octagon.fill", AccessibleStatus::unavailable,
                                 "Container API services are unavailable",
                                 "The installed Container API services did not respond."}),
    CaseName());

// Runs the page over the fake `container`, whose calls are recorded and whose timers wait for the
// test's scheduler. The state starts without a container version, which the page takes as no
// `container` installed, so tests that need the status card set a version first.
class ContainerSystemViewTest : public FakeContainerStateTest {
protected:
    void SetUp() override {
        FakeContainerStateTest::SetUp();
        // From here on an opened address lands in the recording workspace and not in a browser.
        // TearDown undoes this in reverse order, before the base class takes its own parts down.
        setWorkspace(workspace);
    }

    void TearDown() override {
        setWorkspace(nullptr);
        FakeContainerStateTest::TearDown();
    }

    // Waits for the page's own tasks first and then for the state's work. A failed ASSERT leaves
    // only this method, not the test that called it, so the checks after it still run and may fail
    // as a consequence.
    void settle() const {
        ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        drain(*state);
    }

    // The calls of the system verb, without the verb.
    std::vector<Call> systemCalls() const {
        std::vector<Call> calls;
        // Each call is taken by value, so dropping its first word leaves the record alone:
        // {"system", "logs", "--last", "300"} becomes {"logs", "--last", "300"}.
        for (Call call : callsOf("system")) {
            call.erase(call.begin());
            calls.push_back(call);
        }
        return calls;
    }

    // Shared with the application through setWorkspace, so a test can read the recorded addresses
    // here after a click.
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
};

TEST_F(ContainerSystemViewTest, WithoutAContainerOnlyTheHeaderAndTheLinkShowAndNothingRuns) {
    ContainerSystemView page(*state);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Asked before settle(), because afterwards a task that had started and finished would read as
    // 0 too.
    EXPECT_EQ(screenTaskCounter()->running, 0) << "no task on show";
    settle();
    // Looks at the calls of every verb, not only those of system.
    EXPECT_TRUE(recordedCalls().empty());

    const ContainerRuntimeHeaderCard& header = *page.headerCard();
    EXPECT_TRUE(header.missingForm()->isVisible());
    EXPECT_FALSE(header.apiForm()->isVisible());
    EXPECT_FALSE(header.installedForm()->isVisible());
    EXPECT_FALSE(page.serviceManagementCard()->isVisible());
    EXPECT_FALSE(page.statusCard()->isVisible());
    EXPECT_FALSE(page.logsPanel()->isVisible());
    EXPECT_EQ(visibleButtons(page), (std::vector<std::string>{"View GitHub Releases"}));
    EXPECT_EQ(symbolName(header.releasesLink()), "arrow.up.right.square");

    QTest::mouseClick(header.releasesLink(), Qt::LeftButton);
    // Has to be an ASSERT, as front() on an empty list is undefined.
    ASSERT_EQ(workspace->urls.size(), 1U);
    EXPECT_EQ(workspace->urls.front(), QUrl(QString::fromUtf8(containerRuntimeReleasesURL)));
    EXPECT_EQ(workspace->urls.front().scheme(), "https");
}

TEST_F(ContainerSystemViewTest, AFailingStatusIsLoadedTwiceTwoSecondsApartThenTheLogsOnce) {
    // The fake answers the status twice with an error that carries none.
    const Json failing = {
        {"argvPrefix", {"system", "status"}}, {"exit", 1}, {"stderr", "Error: XPC connection error"}, {"once", true}};
    // Each entry answers one call only, so two are needed for two failures. A third load would no
    // longer meet a fault, and the checks of the call list would show it.
    setFaults(Json::array({failing, failing}));
    state->setContainerVersion("container CLI version 0.5.0");
    // Taken before the page exists, as the state may have timers of its own. The pause is then
    // recognised as exactly one timer more.
    const std::size_t idleTimers = scheduler->pendingTimerCount();
    ContainerSystemView page(*state);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const Call status{"status", "--format", "json"};
    // The first load runs in the background, and its pause begins only once it has failed.
    // Advancing the scheduler before that would spend the time while no timer is waiting for it,
    // and the retry would come later than the test expects.
    ASSERT_TRUE(waitUntil([&] { return scheduler->pendingTimerCount() == idleTimers + 1; })) << "the pause begins";
    EXPECT_EQ(systemCalls(), (std::vector<Call>{status}));

    scheduler->advance(std::chrono::milliseconds(1999));
    // Only the state is drained here. The page's own work is not finished until the pause is over,
    // so settle() has to wait until the last millisecond has passed.
    drain(*state);
    EXPECT_EQ(systemCalls(), (std::vector<Call>{status})) << "not before two seconds";
    // 1999 + 1 makes the 2000 milliseconds of the pause, which pins the retry to the exact moment.
    scheduler->advance(std::chrono::milliseconds(1));
    settle();
    // The logs are loaded although the second attempt failed as well, and there is no third
    // attempt.
    EXPECT_EQ(systemCalls(), (std::vector<Call>{status, status, {"logs", "--last", "300"}}));
    EXPECT_FALSE(state->systemStatus());
    EXPECT_TRUE(page.statusCard()->unavailableLabel()->isVisible());
    EXPECT_FALSE(page.statusCard()->statusRows()->isVisible());
    EXPECT_EQ(page.statusCard()->unavailableLabel()->text(), "Unable to load system status");
    // The failure is told on the card alone and does not become the application's active error.
    EXPECT_FALSE(state->activeError());
}

TEST_F(ContainerSystemViewTest, AStatusLoadedOnShowNeedsNoRetry) {
    // Changes the model the fake answers from, not the state, so the page has to load the status
    // to know it.
    changeState([](Json& model) { model["systemStatus"] = "running"; });
    state->setContainerVersion("container CLI version 0.5.0");
    ContainerSystemView page(*state);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Finishes without the scheduler being advanced, so no pause can lie between the status and
    // the logs.
    settle();
    EXPECT_EQ(systemCalls(), (std::vector<Call>{{"status", "--format", "json"}, {"logs", "--last", "300"}}));
    EXPECT_EQ(page.statusCard()->titleLabel()->text(), "Running");
}

TEST_F(ContainerSystemViewTest, StopAsksFirstCancelRunsNothingAndStopStopsTheSystem) {
    changeState([](Json& model) { model["systemStatus"] = "running"; });
    state->setContainerVersion("container CLI version 0.5.0");
    ContainerSystemView page(*state);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    settle();
    // Serves as the index of the first call made after the show. With one status and one logs call
    // it is 2, so calls[2] below must be the stop.
    const std::size_t shownCalls = systemCalls().size();
    QPushButton* stop = page.statusCard()->stopButton();

    QTest::mouseClick(stop, Qt::LeftButton);
    // The cast gives null both when no sheet is open and when it is another kind of sheet; the
    // ASSERT stops the test in either case.
    auto* dialog = qobject_cast<ConfirmationDialog*>(page.stopSheet()->sheet());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), "Stop Container System?");
    EXPECT_EQ(dialog->messageLabel()->text(), "Are you sure you want to stop the container system?");
    EXPECT_EQ(dialog->cancelButton()->text(), "Cancel");
    EXPECT_EQ(dialog->confirmButton()->text(), "Stop");
    EXPECT_EQ(symbolName(dialog->confirmButton()), "stop.fill");
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Gives a call wrongly started by Cancel the time to be recorded before the calls are counted.
    settle();
    EXPECT_EQ(page.stopSheet()->sheet(), nullptr);
    EXPECT_EQ(systemCalls().size(), shownCalls) << "Cancel runs nothing";

    QTest::mouseClick(stop, Qt::LeftButton);
    // Fetched anew, since the first dialog went away with Cancel and its pointer must not be used
    // again.
    dialog = qobject_cast<ConfirmationDialog*>(page.stopSheet()->sheet());
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // Comes before settle(), so the sheet has to close without waiting for the command to finish.
    EXPECT_EQ(page.stopSheet()->sheet(), nullptr) << "the alert closes at once";
    settle();
    const std::vector<Call> calls = systemCalls();
    ASSERT_GT(calls.size(), shownCalls);
    // Only the first new call is fixed; the ones for the reload may follow in any number.
    EXPECT_EQ(calls[shownCalls], (Call{"stop"}));
    ASSERT_TRUE(state->systemStatus());
    EXPECT_EQ(state->systemStatus()->status, "stopped") << "reloaded after the stop";
    // The same button object is still in use after the reload, so the card updates its widgets and
    // does not rebuild them.
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_FALSE(state->activeError());
}

TEST_F(ContainerSystemViewTest, StartStartsTheSystemAndAModeChangeRelaysThePageWithoutANewLoad) {
    state->setContainerVersion("container CLI version 0.5.0");
    state->setSystemStatus(SystemStatus{"stopped"});
    ContainerSystemView page(*state);
    // Clicked while the page is still hidden, so the list below holds the start and its reload
    // without the calls of the show.
    QTest::mouseClick(page.statusCard()->startButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(systemCalls(), (std::vector<Call>{{"start"}, {"status", "--format", "json"}}));
    EXPECT_EQ(state->systemStatus()->status, "running");
    EXPECT_FALSE(page.statusCard()->startButton()->isEnabled());

    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    settle();
    // Counted only after the work on show has settled; a late call would otherwise look like one
    // caused by the mode change.
    const std::size_t shownCalls = recordedCalls().size();
    // The qualified name calls the setter of AppStateFields itself, past any member of that name
    // in AppState. The checks follow with no events processed, so the page has to change its
    // layout within this call.
    state->AppStateFields::setContainerBackendMode(ContainerBackendMode::api);
    EXPECT_TRUE(page.serviceManagementCard()->isVisible());
    EXPECT_FALSE(page.statusCard()->isVisible());
    EXPECT_FALSE(page.logsPanel()->isVisible());
    EXPECT_TRUE(page.headerCard()->apiForm()->isVisible());
    EXPECT_EQ(screenTaskCounter()->running, 0) << "the work on show is not repeated";
    EXPECT_EQ(recordedCalls().size(), shownCalls);
}

TEST_F(ContainerSystemViewTest, TheRunningPageShowsTheSystemLogColouredByItsFields) {
    changeState([](Json& model) { model["systemStatus"] = "running"; });
    // The log has to exist before the page is shown, because the page reads it on show and not
    // again in this test.
    std::filesystem::create_directories(stateDirectory() / "logs");
    std::ofstream log(stateDirectory() / "logs" / "system.log");
    for (const char* message : {"Started the API server", "Registered plugin container-network-vmnet",
                                "Listening on the XPC service", "Created container web"}) {
        // Each line has the fields of a system log entry in front of its message, so that there is
        // something to colour.
        log << "2026-12-16 15:40:54.123456-0800 0x1a2b3c  Default     0x0       412    0    "
               "container-apiserver: [div.azeva.ririzurud:APIServer] "
            << message << "\n";
    }
    // Writes out what the stream still buffers; without it the fake could read a log that is cut
    // short or empty.
    log.close();
    state->setContainerVersion("container CLI version 0.5.0 (build: release, commit: 3f2a1b0)");
    ContainerSystemView page(*state);
    // A fixed size leaves spare height for the two comparisons below and keeps the screenshot the
    // same size from run to run.
    page.resize(1000, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    settle();
    EXPECT_TRUE(page.logsPanel()->isVisible());
    EXPECT_NE(state->systemLogsOutput().find("Created container web"), std::string::npos);
    // Heights are compared with each other and not with fixed numbers, so fonts and styles may
    // differ. In a panel 400 high the text would need more than 200.
    EXPECT_GT(page.logsPanel()->height(), page.statusCard()->height()) << "the logs take the height left";
    EXPECT_GT(page.logsPanel()->textView()->height(), page.logsPanel()->height() / 2) << "and the text most of it";
    saveScreenshot(page, "container-system-page");
}

} // namespace
} // namespace pallinor::test
