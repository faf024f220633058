// The Docker System page and the toolbar's Docker dot against the real Docker Engine: the page's one load on show
// (status, plug-ins, events holding the test's own create), the request-failed line of an unreadable "Since", and
// a main window whose dot knows the engine's state as soon as start() returns, before any Docker page is shown.
#include "app/ui/docker/DockerEventsCard.h"
#include "app/ui/docker/DockerPluginsCard.h"
#include "app/ui/docker/DockerSystemStatusDotView.h"
#include "app/ui/docker/DockerSystemView.h"

#include "app/docker/DockerSocket.h"
#include "app/process/RealCLIProcessRunner.h"
#include "app/settings/JsonFileUserDefaults.h"
#include "app/state/AppStateTestSupport.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/shell/HelpSearchNavigation.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/MenuPresentationState.h"
#include "app/ui/shell/PallinorCommands.h"
#include "support/CapturedLog.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPeers.h"
#include "support/ui/FindById.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace pallinor::test {
namespace {

class DockerSystemDockerTest : public DockerPeerTest, public AppStateHarness {
protected:
    void SetUp() override {
        DockerPeerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The docker command line of the state talks to the private engine only.
        exportDockerEnvironment(environment_);
        defaults->setBool("containerEnabled", false);
        defaults->setBool("firstRunPreviewEnabled", false);
        defaults->setString("dockerRuntimeLocation", dockerCLIPath());
        defaults->setString("dockerSocketLocation", "unix://" + dockerSocket());
        state = makeState();
    }

    void TearDown() override {
        if (!volume_.empty()) {
            runner_.run(dockerCLIPath(), {"volume", "rm", "--force", volume_}, dockerEnvironment(), std::nullopt, 60.0);
        }
        if (state) {
            state->stop();
            drain(*state);
            BackgroundTasks::drain(screenTaskCounter());
        }
        state.reset();
        environment_.restore();
    }

    // A volume of this run, created through the command line so its event is the engine's own.
    std::string createVolume() {
        volume_ = "pallinor-dsys-" + randomNameSuffix();
        const CLICommandResult result =
            runner_.run(dockerCLIPath(), {"volume", "create", volume_}, dockerEnvironment(), std::nullopt, 60.0);
        EXPECT_EQ(result.exitCode, 0) << result.stderr;
        return volume_;
    }

    void settle() {
        drain(*state);
        BackgroundTasks::drain(screenTaskCounter());
    }

    std::unique_ptr<AppState> state;

private:
    EnvironmentChanges environment_;
    RealCLIProcessRunner runner_;
    std::string volume_;
};

TEST_F(DockerSystemDockerTest, ShowingThePageLoadsTheStatusThePluginsAndTheEventsOfTheLastHour) {
    state->saveDockerRuntimeLocation(dockerCLIPath());
    settle();
    ASSERT_TRUE(state->dockerVersion());
    const std::string volume = createVolume();
    // The events' upper bound counts whole seconds: the create must lie before the second the load starts in.
    const auto created = std::chrono::system_clock::now();
    while (std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) <=
           std::chrono::floor<std::chrono::seconds>(created)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The default "Since" follows the state's clock, which a test does not move to the wall's: an hour back.
    state->setDockerSystemEventsSince(DockerSocket::formatEventsTimestamp(created - std::chrono::hours(1)));

    DockerSystemView page(*state);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    settle();

    ASSERT_TRUE(state->dockerSystemStatus());
    EXPECT_EQ(state->dockerSystemStatus()->status, "running");
    const std::array<QLabel*, 3>& lists = page.pluginsCard()->pluginLists();
    EXPECT_EQ(lists[0]->text(), "bridge, host, ipvlan, macvlan, null, overlay");
    EXPECT_EQ(lists[1]->text(), "local");
    EXPECT_TRUE(lists[2]->text().contains("json-file")) << lists[2]->text().toStdString();
    EXPECT_FALSE(page.pluginsCard()->statusLine()->isVisible());
    const QString events = page.eventsCard()->output()->toPlainText();
    EXPECT_TRUE(events.contains(QString::fromStdString(volume))) << events.toStdString();
}

TEST_F(DockerSystemDockerTest, ASinceWithABlankForTheTShowsTheRequestFailedLineQuotingIt) {
    state->saveDockerRuntimeLocation(dockerCLIPath());
    settle();
    DockerSystemView page(*state);
    page.show();
    settle();
    QLineEdit* since = page.eventsCard()->sinceField();
    since->selectAll();
    QTest::keyClicks(since, "2026-01-01 10:00:00");
    ASSERT_TRUE(page.eventsCard()->loadButton()->isEnabled());
    QTest::mouseClick(page.eventsCard()->loadButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(page.eventsCard()->output()->toPlainText(),
              "Error: Request failed: Could not parse since timestamp \"2026-01-01 10:00:00\"");
}

// The window as the application opens it on the Containers page; the test runs start() itself to know when it
// has returned.
class DockerStatusFirstRefreshDockerTest : public DockerSystemDockerTest {
protected:
    DockerSystemStatusDotView& openWindowAndStart() {
        state->setSelectedMenu(SidebarItem::containers);
        window_ = std::make_unique<MainWindow>(
            *state, std::make_shared<JsonFileUserDefaults>(folder.path() / "standard.json"), false,
            PallinorCommands{menuState_, navigation_, {}, {}, {}, nullptr, log_.logger()});
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        EXPECT_EQ(failureOf(state->start()), nullptr);
        auto* dot = findWidgetById<DockerSystemStatusDotView>("toolbar.dockerStatus", window_.get());
        EXPECT_NE(dot, nullptr);
        return *dot;
    }

    void TearDown() override {
        window_.reset();
        DockerSystemDockerTest::TearDown();
    }

private:
    MenuPresentationState menuState_;
    HelpSearchNavigation navigation_;
    CapturedLog log_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(DockerStatusFirstRefreshDockerTest, TheDotReadsRunningOnceStartReturns) {
    const DockerSystemStatusDotView& dot = openWindowAndStart();
    EXPECT_EQ(state->selectedMenu(), SidebarItem::containers);
    EXPECT_EQ(dot.accessibleDescription(), "Running");
}

TEST_F(DockerStatusFirstRefreshDockerTest, WithoutADockerExecutableTheDotReadsNotFound) {
    // The configured location is gone and no other was found.
    state->setDockerRuntimeLocation(std::nullopt);
    const DockerSystemStatusDotView& dot = openWindowAndStart();
    EXPECT_EQ(dot.accessibleDescription(), "Not found");
}

} // namespace
} // namespace pallinor::test
