// The Docker System page over states set by hand: what shows without the command line and without a socket, the
// plug-in card's lines before and after a snapshot, the status icon's two sizes, and the "Since" default taken
// from the state's clock.
#include "app/ui/docker/DockerSystemView.h"
#include "app/ui/docker/DockerEventsCard.h"
#include "app/ui/docker/DockerPluginsCard.h"

#include "../help/RecordingWorkspace.h"
#include "app/docker/DockerSocket.h"
#include "app/state/AppStateTestSupport.h"
#include "app/state/WebAddresses.h"
#include "app/ui/kit/BusyIndicator.h"
#include "app/ui/kit/CardFrame.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pallinor::test {
namespace {

// Answers each read with the options handed to the constructor, so a test picks the display
// settings itself and does not depend on those of the machine it runs on.
struct DisplayOptions final : AccessibilityDisplayOptionsSource {
    explicit DisplayOptions(AccessibilityDisplayOptions chosen)
        : options(chosen) {}
    AccessibilityDisplayOptions read() const override { return options; }
    AccessibilityDisplayOptions options;
};

// Tests build their page as a local over this state, so the page is gone before TearDown drains
// the state and the state itself is destroyed.
class DockerSystemViewTest : public RecordingWorkspaceTest, public AppStateHarness {
protected:
    // The base is set up first, so the state is made on a finished base; TearDown goes the other
    // way round.
    void SetUp() override {
        RecordingWorkspaceTest::SetUp();
        state = makeState();
    }
    // The options source is set through a free function and not held by the fixture. It is put
    // back after each test, also one that never changed it, or a larger icon could leak into the
    // next test. The drain comes before the base is torn down.
    void TearDown() override {
        setAccessibilityDisplayOptionsSource(std::make_shared<NoAccessibilityDisplayOptions>());
        drain(*state);
        RecordingWorkspaceTest::TearDown();
    }

    // A state whose Docker is found but whose loads the test does not start: the page is never shown with it.
    void installDocker(std::optional<std::string> socket) {
        state->setDockerVersion("Docker version 28.0.4, build b8034c0");
        state->setDockerSocketLocation(std::move(socket));
    }

    std::unique_ptr<AppState> state;
};

TEST_F(DockerSystemViewTest, WithoutTheCommandLineOnlyTheFirstCardShowsAndNothingLoads) {
    // No version stands for no command line found; installDocker is the opposite case.
    state->setDockerVersion(std::nullopt);
    DockerSystemView page(*state);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Work started by the show gets to finish here. Without the drain, the checks for a missing
    // status and missing events could pass merely because a load had not answered yet.
    drain(*state);
    EXPECT_TRUE(page.commandLineCard()->isVisible());
    // The accessors return different card types, and a braced list in a loop needs one element
    // type, hence the casts.
    for (QWidget* card : {static_cast<QWidget*>(page.statusCard()), static_cast<QWidget*>(page.socketCard()),
                          static_cast<QWidget*>(page.pluginsCard()), static_cast<QWidget*>(page.eventsCard())}) {
        EXPECT_FALSE(card->isVisible());
    }
    EXPECT_TRUE(page.downloadLink()->isVisible());
    EXPECT_EQ(page.downloadLink()->text(), "Download Docker Desktop");
    QTest::mouseClick(page.downloadLink(), Qt::LeftButton);
    // Stops the test when nothing was opened, since front() on an empty list is undefined.
    ASSERT_EQ(workspace->urls.size(), 1u);
    EXPECT_EQ(workspace->urls.front(), QUrl(QString::fromUtf8(dockerDesktopDownloadURL)));
    EXPECT_FALSE(state->dockerSystemStatus()) << "no status load";
    EXPECT_TRUE(state->dockerSystemEventsOutput().empty()) << "no events load";
    EXPECT_FALSE(state->dockerSystemEventsSince().empty()) << "the default is written all the same";
}

TEST_F(DockerSystemViewTest, TheSinceDefaultIsAnHourBeforeTheStatesClockAndBlanksStay) {
    // Moves the clock on by 9,600 hours, so a default reckoned from the clock's starting moment
    // would be 400 days out and fail below.
    scheduler->advance(std::chrono::hours(24 * 400));
    DockerSystemView page(*state);
    page.show();
    const std::optional<std::chrono::system_clock::time_point> since =
        DockerSocket::parseEventsTimestamp(state->dockerSystemEventsSince());
    // The text is parsed back rather than compared with a written-out string, so the check does
    // not depend on its format. The assertion guards the dereference on the next line.
    ASSERT_TRUE(since) << state->dockerSystemEventsSince();
    EXPECT_EQ(*since, scheduler->now().timePoint() - std::chrono::hours(1));
    EXPECT_EQ(page.eventsCard()->sinceField()->text().toStdString(), state->dockerSystemEventsSince());

    // Selecting the default first makes the typed blanks replace it; the field then holds exactly
    // three spaces.
    page.eventsCard()->sinceField()->selectAll();
    QTest::keyClicks(page.eventsCard()->sinceField(), "   ");
    EXPECT_EQ(state->dockerSystemEventsSince(), "   ") << "every edit reaches the state";
    // Showing the page again is the moment at which a default could be written. Three spaces are
    // not an empty text, so they must survive it.
    page.hide();
    page.show();
    EXPECT_EQ(state->dockerSystemEventsSince(), "   ");

    page.hide();
    // Only the truly empty text is filled again. If the first default was one hour before T, the
    // clock now stands at T plus 5 minutes and the new default is T minus 55 minutes.
    state->setDockerSystemEventsSince("");
    scheduler->advance(std::chrono::minutes(5));
    page.show();
    EXPECT_EQ(DockerSocket::parseEventsTimestamp(state->dockerSystemEventsSince()),
              scheduler->now().timePoint() - std::chrono::hours(1))
        << "a cleared text gets the default of the new moment";
}

TEST_F(DockerSystemViewTest, WithoutASocketTheCardsShowTheirConfigurationTextsAndTheButtonsAreOff) {
    installDocker(std::nullopt);
    // The page is never shown here, so isVisible() would be false for each child.
    // isVisibleTo(&page) asks instead whether the child would appear if the page did.
    DockerSystemView page(*state);
    EXPECT_TRUE(page.socketCard()->isVisibleTo(&page));
    const QStringList socketTexts = [&page] {
        QStringList texts;
        for (const QLabel* label : page.socketCard()->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts;
    }();
    EXPECT_TRUE(socketTexts.contains("Socket location not configured"));
    EXPECT_TRUE(socketTexts.contains("Set it in Preferences > Docker Socket Location"));

    DockerPluginsCard* plugins = page.pluginsCard();
    EXPECT_EQ(plugins->statusLine()->text(),
              "Configure a Docker socket location in Preferences to load plugin information.");
    // The lists stand in a fixed order: network at 0, volume at 1, log at 2.
    EXPECT_EQ(plugins->pluginLists()[0]->text(), "No network plugins reported");
    EXPECT_EQ(plugins->pluginLists()[1]->text(), "No volume plugins reported");
    EXPECT_EQ(plugins->pluginLists()[2]->text(), "No log plugins reported");
    EXPECT_FALSE(plugins->refreshButton()->isEnabled());

    DockerEventsCard* events = page.eventsCard();
    EXPECT_TRUE(events->configurationText()->isVisibleTo(&page));
    EXPECT_FALSE(events->output()->isVisibleTo(&page));
    EXPECT_FALSE(events->loadButton()->isEnabled());

    // The page already exists, so this also checks that it follows a change of the state without
    // being rebuilt or shown again.
    state->setDockerSocketLocation("unix:///run/docker.sock");
    EXPECT_TRUE(plugins->refreshButton()->isEnabled());
    EXPECT_TRUE(events->loadButton()->isEnabled());
    EXPECT_TRUE(events->output()->isVisibleTo(&page));
    EXPECT_EQ(events->output()->toPlainText(), "No events loaded yet");
    // Only the flag is set and no load runs; the button and the busy indicator must go by the flag
    // alone.
    state->setIsLoadingDockerSystemEvents(true);
    EXPECT_FALSE(events->loadButton()->isEnabled());
    EXPECT_TRUE(events->busyIndicator()->isVisibleTo(&page));
}

TEST_F(DockerSystemViewTest, APluginErrorReplacesTheLineBeforeASnapshotAndFollowsTheListsAfterIt) {
    installDocker("unix:///run/docker.sock");
    DockerSystemView page(*state);
    DockerPluginsCard* plugins = page.pluginsCard();
    // A socket is set but there is neither a snapshot nor an error, and that combination alone
    // gives the loading text.
    EXPECT_EQ(plugins->statusLine()->text(), "Loading plugin information...") << "also when no load runs";

    // With no snapshot the error takes over the status line, and the separate failure line stays
    // hidden so that the message does not appear twice.
    state->setDockerPluginLoadError("connection refused");
    EXPECT_EQ(plugins->statusLine()->text(), "connection refused");
    EXPECT_FALSE(plugins->refreshFailure()->isVisibleTo(&page));

    // The error is still set, so it moves below the lists with its prefix. The names arrive as
    // host, bridge and show sorted as "bridge, host"; the absent log type keeps its own text.
    state->setDockerPlugins(DockerPluginSnapshot({{"Network", {"host", "bridge"}}, {"Volume", {"local"}}}));
    EXPECT_FALSE(plugins->statusLine()->isVisibleTo(&page));
    EXPECT_EQ(plugins->pluginLists()[0]->text(), "bridge, host");
    EXPECT_EQ(plugins->pluginLists()[1]->text(), "local");
    EXPECT_EQ(plugins->pluginLists()[2]->text(), "No log plugins reported");
    EXPECT_TRUE(plugins->refreshFailure()->isVisibleTo(&page));
    EXPECT_EQ(plugins->refreshFailure()->text(), "Refresh failed: connection refused");

    state->setDockerPluginLoadError(std::nullopt);
    EXPECT_FALSE(plugins->refreshFailure()->isVisibleTo(&page));
}

TEST_F(DockerSystemViewTest, TheStatusIconGrowsWhenTheDisplayOptionsAskForMoreThanColour) {
    installDocker(std::nullopt);
    state->setDockerSystemStatus(SystemStatus{"paused"});
    {
        // The first page lives in its own block, so it is destroyed before the options change and
        // the second page is built entirely under the new ones.
        DockerSystemView page(*state);
        EXPECT_EQ(symbolName(page.statusIcon()), "exclamationmark.triangle.fill");
        EXPECT_EQ(page.statusIcon()->pixmap().size(),
                  QSize(DockerSystemView::statusIconSize, DockerSystemView::statusIconSize));
    }
    // Replaces the source beyond this test's own objects; TearDown restores the neutral one.
    setAccessibilityDisplayOptionsSource(
        std::make_shared<DisplayOptions>(AccessibilityDisplayOptions{.differentiateWithoutColor = true}));
    DockerSystemView page(*state);
    EXPECT_EQ(page.statusIcon()->pixmap().size(),
              QSize(DockerSystemView::accessibleStatusIconSize, DockerSystemView::accessibleStatusIconSize));

    // Without a status there is nothing to depict, so the icon is hidden rather than left showing
    // the last one.
    state->setDockerSystemStatus(std::nullopt);
    EXPECT_FALSE(page.statusIcon()->isVisibleTo(&page));
}

} // namespace
} // namespace pallinor::test
