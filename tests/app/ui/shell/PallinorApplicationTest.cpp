// The application object: the start-up summary in its order, the three windows with their sizes, the shared
// state, the appearance setting and quitting with the last window.
#include "app/ui/shell/PallinorApplication.h"
#include "app/secrets/InMemorySymmetricKeyStore.h"
#include "app/settings/JsonFileUserDefaults.h"
#include "app/ui/shell/HelpWindow.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/SettingsWindow.h"
#include "support/CapturedLog.h"
#include "support/FakeContainer.h"

#include "app/state/AppStateTestSupport.h"

#include "ApplicationLaunchTest.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pallinor {
namespace {

using ::testing::ElementsAre;

using PallinorApplicationTest = ApplicationLaunchTest;

// Launches the application object on a settings file written beforehand and checks the log of its
// start, the windows it opens and when it quits. Settings have to be written before launch(),
// which reads them; the windows are looked at after finishLaunching(), and each test ends by
// closing the application. The two tests about quitting run the event loop itself, with a guard
// timer that ends it with code 2 if the expected quit does not come.
TEST_F(PallinorApplicationTest, TheSummaryFollowsTheSettingsInItsOrder) {
    {
        // The block ends this writer's life before the launch, so only the application works with
        // the file from then on.
        JsonFileUserDefaults settings(userFile());
        settings.setString("containerRuntimeLocation", test::fakeContainerPath());
        settings.setBool("dockerEnabled", false);
        settings.setBool("awsCredentialProxyEnabled", true);
    }
    // The first run exists only to save an environment, so that the second has one to report.
    auto first = launch();
    first->appState().createNewEnvironment("staging");
    close(first);

    auto app = launch();
    EXPECT_THAT(log.lines(), ::testing::IsSupersetOf({std::string("found saved env staging")}));
    const std::vector<std::string> lines = log.lines();
    // The log still holds the first run's lines, so only its tail is compared. Eight lines are
    // expected: the settings file, the one environment, the proxy, three for the container
    // runtime, Docker and the log directory. Taking them from the end also shows that nothing is
    // logged after the log directory.
    const std::vector<std::string> last(lines.end() - 8, lines.end());
    EXPECT_THAT(last, ElementsAre("reading UserDefaults from " + userFile().string(), "found saved env staging",
                                  "AWS credential proxy enabled", "container runtime enabled", "container using cli",
                                  "container runtime located at: " + test::fakeContainerPath(),
                                  "docker runtime disabled", "log directory: unavailable"));
    EXPECT_TRUE(app->launchConfiguration().startsAppState());
    close(app);
}

TEST_F(PallinorApplicationTest, TheSummaryNamesTheApiModeAndLeavesOutADisabledRuntime) {
    JsonFileUserDefaults(userFile()).setString("containerBackendMode", "api");
    auto app = launch();
    EXPECT_THAT(log.lines(), ::testing::Contains("container using api"));
    close(app);

    // The api mode written above is still in the file, yet a disabled runtime must leave out its
    // mode and its location. That leaves five lines: settings file, proxy, container runtime,
    // Docker and log directory; no environment was saved here.
    JsonFileUserDefaults(userFile()).setBool("containerEnabled", false);
    auto disabled = launch();
    const std::vector<std::string> lines = log.lines();
    EXPECT_THAT(std::vector<std::string>(lines.end() - 5, lines.end()),
                ElementsAre("reading UserDefaults from " + userFile().string(), "AWS credential proxy disabled",
                            "container runtime disabled", "docker runtime enabled", "log directory: unavailable"));
    close(disabled);
}

TEST_F(PallinorApplicationTest, AnInterfaceRunWithAFixtureDoesNotLetTheWindowStartTheState) {
    // The environment is passed to launch() and so applies to this start alone.
    auto app = launch({{"PALLINOR_UI_TESTING", "1"}, {"PALLINOR_UI_TEST_FIXTURE", "phase5bResources"}});
    EXPECT_FALSE(app->launchConfiguration().startsAppState());
    // A test run keeps its settings in a domain of its own.
    EXPECT_EQ(app->userDefaultsConfiguration().domain, "PallinorUITests");
    app->finishLaunching();
    ASSERT_EQ(app->mainWindows().size(), 1u);
    // The launch configuration's answer must reach the window, since it is the window that would
    // start the state.
    EXPECT_FALSE(app->mainWindows().front()->startsAppState());
    EXPECT_EQ(log.lines().back(), "[Pallinor] Application launched");
    close(app);
}

TEST_F(PallinorApplicationTest, ThreeKindsOfWindowWithTheirSizesAndOneHelpWindow) {
    auto app = launch();
    app->finishLaunching();
    MainWindow* main = app->mainWindows().front();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->minimumSize(), QSize(1280, 760));
    SettingsWindow* settings = app->openSettingsWindow();
    EXPECT_EQ(settings->minimumSize(), QSize(680, 620));
    EXPECT_EQ(settings->size(), QSize(760, 720));
    HelpWindow* help = app->openHelpWindow();
    EXPECT_EQ(help->objectName(), "help");
    EXPECT_EQ(help->windowTitle(), "Pallinor Help");
    EXPECT_EQ(help->minimumSize(), QSize(640, 520));
    EXPECT_EQ(help->size(), QSize(760, 720));
    // Settings and help exist once each, so a repeated call returns the same pointer. The main
    // window differs: each openMainWindow() call builds another.
    EXPECT_EQ(app->openHelpWindow(), help) << "opening help again brings the one window forward";
    EXPECT_EQ(app->openSettingsWindow(), settings);
    MainWindow* second = app->openMainWindow();
    EXPECT_NE(second, main);
    EXPECT_EQ(app->mainWindows().size(), 2u);
    close(app);
}

TEST_F(PallinorApplicationTest, TheAppearanceDarkensTheMainAndSettingsWindowsButNotHelp) {
    JsonFileUserDefaults(userFile()).setString("appAppearance", "dark");
    auto app = launch();
    app->finishLaunching();
    const auto isDark = [](QWidget* window) {
        // Reads the palette and not the pixels. Lightness runs from 0 to 255, and anything below
        // 100 is taken as dark.
        return window->palette().color(QPalette::Window).lightness() < 100;
    };
    EXPECT_TRUE(isDark(app->mainWindows().front()));
    EXPECT_TRUE(isDark(app->openSettingsWindow()));
    EXPECT_FALSE(isDark(app->openHelpWindow()));
    // Changes the setting while the windows are open. The main window is checked straight away, so
    // it must follow the change without a restart.
    app->appState().setAppAppearance(AppAppearance::light);
    EXPECT_FALSE(isDark(app->mainWindows().front()));
    close(app);
}

TEST_F(PallinorApplicationTest, ClosingTheMainWindowWhileHelpIsOpenKeepsRunningAndClosingHelpQuits) {
    // With this switched off, closing the last window would not end exec(), and only the guard
    // would.
    ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
    auto app = launch();
    app->finishLaunching();
    HelpWindow* help = app->openHelpWindow();
    QPointer<MainWindow> main = app->mainWindows().front();
    // Qt announces the last closed window only from inside the event loop.
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    // -1 means that the timer below did not run, which 0 could not be told from.
    int closedWhileHelpOpen = -1;
    bool mainWindowGone = false;
    // Closes the window from inside the running loop. The window is the timer's context, so the
    // call is dropped if the window is already gone.
    QTimer::singleShot(0, main, [&] { main->close(); });
    // The 200 milliseconds leave the loop time to delete the closed main window. Both values are
    // read before help->close(), because that call brings on the signal being counted.
    QTimer::singleShot(200, help, [&] {
        mainWindowGone = !main;
        closedWhileHelpOpen = static_cast<int>(lastClosed.count());
        help->close();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(2); });
    // Ten seconds at most: without the guard, an application that fails to quit would hang the
    // whole test run. Its exit code 2 fails the comparison with 0 below.
    guard.start(10'000);
    EXPECT_EQ(QApplication::exec(), 0) << "closing the help window quit the application";
    EXPECT_TRUE(mainWindowGone) << "a closed main window goes with its content";
    EXPECT_EQ(closedWhileHelpOpen, 0);
    EXPECT_EQ(lastClosed.count(), 1);
    close(app);
}

// Ctrl+N opens another main window on the one state. Closing the first leaves the state running for the second (its
// refresh loop still turns), and closing the last one quits.
TEST_F(PallinorApplicationTest, CtrlNOpensAnotherMainWindowOnTheStateAndOnlyTheLastCloseStopsAndQuits) {
    ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
    JsonFileUserDefaults(userFile()).setBool("firstRunPreviewEnabled", false);
    auto app = launch();
    AppState& state = app->appState();
    // A page the refresh loop refreshes that needs no runtime.
    state.selectMenu(SidebarItem::system, false);
    app->finishLaunching();
    QPointer<MainWindow> first = app->mainWindows().front();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    QTest::keyClick(first, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(app->mainWindows().size(), 2u);
    QPointer<MainWindow> second = app->mainWindows().back();
    EXPECT_TRUE(second->isVisible());
    // Switches the page on the state, not in a window; both windows must follow, which shows that
    // they share it.
    state.selectMenu(SidebarItem::env, false);
    EXPECT_EQ(first->currentPage(), SidebarItem::env);
    EXPECT_EQ(second->currentPage(), SidebarItem::env);
    state.selectMenu(SidebarItem::system, false);
    // Waits until the first refresh is complete, so that a later change of the date can only come
    // from another turn of the loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.lastRefreshDate() && !state.isLoading(); }));
    QCoreApplication::processEvents();

    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    int lastClosedBeforeTheSecond = -1;
    // The test's scheduler moves only when told to. Advancing it by ten seconds once the first
    // window is destroyed makes the loop's next refresh due, provided the loop is still running.
    QObject::connect(first, &QObject::destroyed, second, [&] { harness.scheduler->advance(std::chrono::seconds(10)); });
    QObject::connect(&state, &AppState::changed, second, [&](AppStateField field) {
        // Accepts only a refresh made after the first window went: the QPointer is already null
        // when destroyed is emitted, and the date must equal the advanced clock, so an earlier
        // refresh does not count.
        if (field == AppStateField::lastRefreshDate && !first && state.lastRefreshDate() == harness.scheduler->now()) {
            lastClosedBeforeTheSecond = static_cast<int>(lastClosed.count());
            // Closes the second window from a fresh turn of the event loop, not in the middle of
            // the state's own change signal.
            QTimer::singleShot(0, second, [&] { second->close(); });
        }
    });
    QTimer::singleShot(0, first, [&] { first->close(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(2); });
    guard.start(10'000);
    EXPECT_EQ(QApplication::exec(), 0) << "the loop refreshed after the first close, and the last close quit";
    // Stays at -1 if no refresh followed the first close, and would be 1 if that close had already
    // counted as the last.
    EXPECT_EQ(lastClosedBeforeTheSecond, 0);
    EXPECT_EQ(lastClosed.count(), 1);
    EXPECT_TRUE(app->mainWindows().empty());
    close(app);
}

} // namespace
} // namespace pallinor
