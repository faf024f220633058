// The menu bar of the main window and its sheets, on the offscreen platform with the shipped documents: the
// shortcuts, the About and Acknowledgements sheets, Clear Build Logs on a real folder, the console folder, and
// the Help menu's search leading into the help window.
#include "app/model/ImageBuildLogs.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/shell/ClearBuildLogsSheet.h"
#include "app/ui/shell/HelpMenuSearchField.h"
#include "app/ui/shell/HelpWindow.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/MarkdownDocumentSheet.h"
#include "app/ui/shell/MarkdownDocumentView.h"
#include "app/ui/shell/SettingsWindow.h"
#include "app/ui/shell/VersionFooter.h"
#include "support/ScopedEnvironment.h"
#include "support/ui/IconTint.h"
#include "support/ui/ScopedDisplayOptions.h"
#include "support/ui/Screenshot.h"

#include "../help/RecordingWorkspace.h"
#include "ApplicationLaunchTest.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pallinor {
namespace {

using ::testing::ElementsAre;
using Sheet = MenuPresentationState::Sheet;

// Drives a launched application through its menu commands and checks what comes of them: sheets,
// windows, files on disk, and the URLs and folders handed to a recording workspace. The fixture's
// tests start from one active main window; they trigger actions found by object name or send keys,
// and look for sheets as children of that window once the shared presentation state names one. The
// order of SetUp matters: the workspace and the data folder are in place before the launch, and
// TearDown closes the application before it puts them back.
class MenuCommandsTest : public ApplicationLaunchTest {
protected:
    void SetUp() override {
        setWorkspace(workspace);
        // Points the data folder into the test's temporary directory, so the build log tests
        // create and delete folders there and not among the user's own data. buildLogs() spells
        // out the same path and must change with it.
        data.set("XDG_DATA_HOME", (tempPath() / "data").string());
        app = launch();
        app->finishLaunching();
        window = app->mainWindows().front();
        // The menus' shortcuts are matched in the active window, so a key sent before activation
        // would be lost. A failure here skips the test body, while TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void TearDown() override {
        close(app);
        data.restore();
        setWorkspace(nullptr);
    }

    // The search covers the whole tree below the menu bar, so the caller need not know which menu
    // holds the action. A name that is not found gives null, so the names used in the tests must
    // match the actions' object names.
    QAction* command(const char* name) const { return window->menuBar()->findChild<QAction*>(name); }

    // Sets the shared state directly, without going through a menu action. The sheet is looked up
    // straight afterwards with no events run in between, so this relies on the window building it
    // while the state changes. About and Acknowledgements share one sheet type, and for those the
    // type alone does not tell which one was found.
    template<class SheetType>
    SheetType* openSheet(Sheet sheet) {
        app->menuPresentationState().setActiveSheet(sheet);
        return window->findChild<SheetType*>();
    }

    std::filesystem::path buildLogs() const { return tempPath() / "data" / "Pallinor" / "images"; }

    // Held here as well as handed to setWorkspace, so a test can read the recorded URLs and
    // folders after a command has run.
    std::shared_ptr<test::RecordingWorkspace> workspace = std::make_shared<test::RecordingWorkspace>();
    test::EnvironmentChanges data;
    std::unique_ptr<PallinorApplication> app;
    // Borrowed from the application, and not to be used once close(app) has run.
    MainWindow* window = nullptr;
};

TEST_F(MenuCommandsTest, TheMenusHoldTheirCommandsInOrder) {
    QStringList titles;
    for (QAction* action : window->menuBar()->findChild<QMenu*>("menu.helpMenu")->actions()) {
        // Separators and actions without a text are passed over. The rest is compared as a
        // sequence, so a missing, extra or moved command fails the test.
        if (!action->isSeparator() && !action->text().isEmpty()) {
            titles << action->text();
        }
    }
    EXPECT_THAT(titles, ElementsAre("Pallinor Help", "Acknowledgements", "Clear Build Logs\u2026",
                                    "Show Console Log Directory", "Suggestions/Bugs"));
    EXPECT_EQ(command("menu.preferences")->text(), "Preferences\u2026");
    EXPECT_EQ(command("menu.preferences")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(command("menu.about")->text(), "About Pallinor");
    command("menu.feedback")->trigger();
    EXPECT_THAT(workspace->urls, ElementsAre(QUrl("https://pallinor.example/feedback/")));
}

TEST_F(MenuCommandsTest, CtrlCommaOpensTheSettingsAndCtrlQuestionMarkTheOneHelpWindow) {
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    // Counts only the visible windows of each kind, settings first and help second; a window that
    // exists but is hidden adds nothing.
    const auto windowsOf = [] {
        int settings = 0;
        int help = 0;
        for (QWidget* each : QApplication::topLevelWidgets()) {
            settings += qobject_cast<SettingsWindow*>(each) && each->isVisible() ? 1 : 0;
            help += qobject_cast<HelpWindow*>(each) && each->isVisible() ? 1 : 0;
        }
        return std::pair{settings, help};
    };
    EXPECT_EQ(windowsOf(), std::pair(1, 0));
    for (int press = 0; press < 2; ++press) {
        // The shortcut is sent to the main window, so that window has to be active again before
        // the second press. After two presses the count must still be one help window beside the
        // settings; a second help window would give (1, 2).
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Question, Qt::ControlModifier);
    }
    EXPECT_EQ(windowsOf(), std::pair(1, 1));
}

TEST_F(MenuCommandsTest, EscapeAndCtrlWCloseTheSettingsAndTheHelpWindow) {
    struct KeyCase {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const KeyCase keyCases[] = {{"Escape", Qt::Key_Escape, Qt::NoModifier}, {"Ctrl+W", Qt::Key_W, Qt::ControlModifier}};
    // Openers rather than windows, because a closed window is destroyed: each of the two keys
    // needs a fresh one, which makes four windows over the two loops.
    const std::pair<const char*, std::function<QWidget*()>> windows[] = {
        {"settings",
         [this] {
             return app->openSettingsWindow();
         }},
        {"help",
         [this] {
             return app->openHelpWindow();
         }},
    };
    for (const auto& [windowName, open] : windows) {
        for (const KeyCase& key : keyCases) {
            SCOPED_TRACE(std::string(windowName) + " " + key.name);
            // The QPointer turns null when the window is destroyed, so the comparison below tells
            // a real deletion from a window that was only hidden.
            const QPointer<QWidget> opened = open();
            ASSERT_TRUE(QTest::qWaitForWindowActive(opened));
            QTest::keyClick(opened, key.key, key.modifiers);
            // Closed, the window deletes itself once the key's handling has returned.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(opened, nullptr);
        }
    }
    // Closing the secondary windows by key must leave the main window open.
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MenuCommandsTest, TheAboutSheetShowsTheIconAndTheVersionAndAcknowledgementsNeither) {
    command("menu.about")->trigger();
    // Found by object name, since both documents are shown by the same sheet class.
    auto* about = window->findChild<MarkdownDocumentSheet*>("sheet.about");
    ASSERT_NE(about, nullptr);
    ASSERT_NE(about->documentView()->headerImage(), nullptr) << "the shipped icon decodes";
    EXPECT_FALSE(about->documentView()->headerImage()->pixmap().isNull());
    ASSERT_NE(about->versionFooter(), nullptr);
    EXPECT_EQ(about->versionFooter()->text().toStdString(), applicationVersionFooterText());
    EXPECT_EQ(about->minimumSize(), QSize(460, 300));
    EXPECT_EQ(about->documentView()->blocks().front(), MarkdownBlock::heading(1, "About Pallinor"));
    // Gives the sheet time to lay out and paint before the picture is taken.
    QTest::qWait(50);
    test::saveScreenshot(*about, "about-sheet");
    // Return closes the sheet, and closing has to clear the shared state as well.
    QTest::keyClick(about, Qt::Key_Return);
    EXPECT_EQ(app->menuPresentationState().activeSheet(), std::nullopt);

    command("menu.acknowledgements")->trigger();
    auto* acknowledgements = window->findChild<MarkdownDocumentSheet*>("sheet.acknowledgements");
    ASSERT_NE(acknowledgements, nullptr);
    EXPECT_EQ(acknowledgements->documentView()->headerImage(), nullptr);
    EXPECT_EQ(acknowledgements->versionFooter(), nullptr);
    EXPECT_EQ(acknowledgements->minimumSize(), QSize(640, 520));
}

// The build is added in brackets only when it differs from the version: "1.4" with "27" gives
// "Version 1.4 (27)", while "1.4" with "1.4" or with no build gives "Version 1.4". Without a
// version there is no footer, even if a build is known.
TEST(VersionFooterTest, TheBuildNumberFollowsTheVersionWhenItDiffers) {
    EXPECT_EQ(versionFooterText("1.4", "1.4"), "Version 1.4");
    EXPECT_EQ(versionFooterText("1.4", "27"), "Version 1.4 (27)");
    EXPECT_EQ(versionFooterText("1.4", std::nullopt), "Version 1.4");
    EXPECT_EQ(versionFooterText(std::nullopt, "27"), std::nullopt);
}

TEST_F(MenuCommandsTest, ClearBuildLogsRemovesTheSavedLogsAndSaysSo) {
    test::writeFile(tempPath() / "Dockerfile", "FROM scratch\n");
    // Saves one log so that the folder exists; otherwise its absence after clearing would prove
    // nothing.
    ImageBuildLogs().saveBuildLog("sha256:0f3c", ObjectCreatorCommand::docker, (tempPath() / "Dockerfile").string(),
                                  "step 1\n");
    ASSERT_TRUE(std::filesystem::exists(buildLogs()));
    for (int round = 0; round < 2; ++round) { // the second time nothing is saved
        command("menu.clearBuildLogs")->trigger();
        auto* sheet = window->findChild<ClearBuildLogsSheet*>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->result(), std::nullopt) << "each opening asks first";
        EXPECT_THAT(sheet->messageLabel()->text().toStdString(), ::testing::StartsWith("This permanently deletes"));
        // Return confirms the deletion. In the second round the folder is already gone, and
        // clearing must report success all the same.
        QTest::keyClick(sheet, Qt::Key_Return);
        EXPECT_EQ(sheet->messageLabel()->text(), "All image build logs were cleared.");
        EXPECT_FALSE(std::filesystem::exists(buildLogs()));
        QTest::mouseClick(sheet->findChild<QPushButton*>("clearBuildLogs.done"), Qt::LeftButton);
        EXPECT_EQ(app->menuPresentationState().activeSheet(), std::nullopt);
        // Lets pending events run, deferred deletions included, so that the next round's findChild
        // does not meet the sheet just closed.
        QTest::qWait(0);
    }
}

TEST_F(MenuCommandsTest, ClearBuildLogsWithoutADataFolderFailsUntilOneIsBack) {
    auto* sheet = openSheet<ClearBuildLogsSheet>(Sheet::clearBuildLogs);
    ASSERT_NE(sheet, nullptr);
    {
        // Both variables have to go, because the data folder can be derived from either:
        // XDG_DATA_HOME names it directly, and HOME is the fallback. The guards put the values
        // back at the end of the block, before Try Again is clicked.
        const test::ScopedEnvironment home("HOME");
        const test::ScopedEnvironment dataHome("XDG_DATA_HOME");
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        sheet->clearBuildLogs();
        EXPECT_EQ(sheet->messageLabel()->text(),
                  "Build logs could not be cleared: Application Support directory not found");
        // Asks for visibility relative to the sheet, which does not depend on whether the sheet
        // itself is on screen.
        EXPECT_TRUE(sheet->findChild<QPushButton*>("clearBuildLogs.tryAgain")->isVisibleTo(sheet));
    }
    // The folder can be found again, so the same sheet goes from its failure to the cleared result
    // without being reopened. No log was ever saved here, and that counts as cleared too.
    QTest::mouseClick(sheet->findChild<QPushButton*>("clearBuildLogs.tryAgain"), Qt::LeftButton);
    EXPECT_EQ(sheet->result(), ClearBuildLogsSheet::ResultState(ClearBuildLogsSheet::Cleared{}));
}

// The result's mark takes the colour of a change of the contrast made while the sheet is open.
TEST_F(MenuCommandsTest, ClearBuildLogsResultFollowsAChangeOfTheContrast) {
    auto* sheet = openSheet<ClearBuildLogsSheet>(Sheet::clearBuildLogs);
    ASSERT_NE(sheet, nullptr);
    sheet->clearBuildLogs();
    const QLabel* mark = nullptr;
    for (const QLabel* label : sheet->findChildren<QLabel*>()) {
        // The mark is recognised by the symbol it draws, which keeps the test independent of its
        // place in the sheet.
        if (symbolName(label) == "checkmark.circle.fill") {
            mark = label;
        }
    }
    ASSERT_NE(mark, nullptr);
    const QColor plainGreen = statusColor(mark, AccessibleStatus::success);
    EXPECT_TRUE(test::drawnIn(mark->pixmap(), plainGreen));

    const test::ScopedDisplayOptions contrast({.increaseContrast = true});
    const QColor contrastGreen = statusColor(mark, AccessibleStatus::success);
    // If both colours were equal, the check after this one would pass without any redraw, so the
    // test stops here instead.
    ASSERT_NE(contrastGreen, plainGreen);
    // The label is not looked up again: the same mark must have been redrawn in place.
    EXPECT_TRUE(test::drawnIn(mark->pixmap(), contrastGreen));
}

TEST_F(MenuCommandsTest, ALinkInPlaceOfTheFolderIsRemovedAndItsTargetKept) {
    const std::filesystem::path target = tempPath() / "elsewhere";
    std::filesystem::create_directories(target / "docker");
    test::writeFile(target / "docker" / "keep.txt", "kept");
    // Creates only the parent, leaving the folder's own name free for the link.
    std::filesystem::create_directories(buildLogs().parent_path());
    std::filesystem::create_directory_symlink(target, buildLogs());
    openSheet<ClearBuildLogsSheet>(Sheet::clearBuildLogs)->clearBuildLogs();
    EXPECT_EQ(window->findChild<ClearBuildLogsSheet*>()->messageLabel()->text(), "All image build logs were cleared.");
    // symlink_status looks at the link itself. A plain exists() follows links and would also say
    // false for a link left dangling.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(buildLogs())));
    // The file behind the link survives only if the deletion removes the link and does not descend
    // into its target.
    EXPECT_EQ(test::readFile(target / "docker" / "keep.txt"), "kept");
}

TEST_F(MenuCommandsTest, EveryMainWindowShowsTheSheetAndClosingOneClearsIt) {
    MainWindow* second = app->openMainWindow();
    app->menuPresentationState().setActiveSheet(Sheet::about);
    ASSERT_NE(window->findChild<MarkdownDocumentSheet*>(), nullptr);
    auto* other = second->findChild<MarkdownDocumentSheet*>();
    ASSERT_NE(other, nullptr);
    // Rejects the sheet in the second window only. That clears the one shared state, and the first
    // window has to drop its own copy in response.
    other->reject();
    EXPECT_EQ(app->menuPresentationState().activeSheet(), std::nullopt);
    // The first window's sheet may go with a later event, so its disappearance is waited for and
    // not checked at once.
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->findChildren<MarkdownDocumentSheet*>().isEmpty(); }));
}

TEST_F(MenuCommandsTest, TheConsoleLogFolderGoesToTheWorkspaceWhenThereIsOne) {
    command("menu.consoleLog")->trigger();
    EXPECT_TRUE(workspace->folders.empty()) << "the captured log has no folder";

    // A second set of commands on a bare menu bar, with a logger that does have a folder. These
    // objects are declared before the bar and so outlive it and its actions.
    MenuPresentationState state;
    HelpSearchNavigation navigation;
    Logger logger(
        tempPath() / "logs", [] { return std::chrono::system_clock::now(); }, [](std::string_view) {});
    QMenuBar bar;
    PallinorCommands{state, navigation, {}, {}, {}, nullptr, logger}.install(&bar);
    bar.findChild<QAction*>("menu.consoleLog")->trigger();
    EXPECT_THAT(workspace->folders, ElementsAre(tempPath() / "logs"));
}

TEST_F(MenuCommandsTest, AMenuSearchOpensTheHelpWindowAtTheTopicOrSearchingForTheText) {
    auto* menu = window->menuBar()->findChild<QMenu*>("menu.helpMenu");
    auto* search = menu->findChild<HelpMenuSearchField*>();
    ASSERT_NE(search, nullptr);
    search->field()->setText("docker volume");
    const std::vector<QAction*>& results = search->resultActions();
    // Three is the least a match can give: the disabled heading, one topic and the closing "Show
    // All Help Topics".
    ASSERT_GE(results.size(), 3u);
    EXPECT_EQ(results[0]->text(), "Pallinor Help");
    EXPECT_FALSE(results[0]->isEnabled());
    EXPECT_EQ(results[1]->text(), "Docker Volumes");
    EXPECT_EQ(results.back()->text(), "Show All Help Topics");

    results[1]->trigger();
    HelpSearchNavigation& navigation = app->helpSearchNavigation();
    // The request passes through two states: set by the menu, then emptied by the help window.
    // Without the first wait the second could pass before there was any request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigation.request().has_value(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !navigation.request().has_value(); })) << "the help window consumed it";
    HelpWindow* help = app->openHelpWindow();
    MarkdownDocumentView* view = help->documentView();
    QWidget* heading = view->findChild<QWidget*>("docker-volumes");
    ASSERT_NE(heading, nullptr);
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const int top = heading->mapTo(view->scrollArea()->viewport(), QPoint(0, 0)).y();
        // A topic near the end cannot reach the top. With 300 pixels of document from the heading
        // on and a viewport 600 high, the bar stops at its maximum with the heading at 300, and
        // that counts as arrived.
        return top == 0 || bar->value() == bar->maximum();
    })) << "scrolled to the topic";
    EXPECT_EQ(view->searchQuery(), "");

    search->field()->setText("  Docker VOL");
    search->resultActions().back()->trigger();
    // The text arrives as it was typed, leading spaces and capitals included.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->searchQuery() == "  Docker VOL"; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !navigation.request().has_value(); }));
    test::saveScreenshot(*help, "help-window-search");
}

} // namespace
} // namespace pallinor
