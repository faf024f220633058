// The program's entry: the application object decides the launch, makes the shared state and opens the main
// window; the event loop runs until the last window closes.
//   pallinor [--page NAME] [--screenshot FILE [--download-sample FOLDER]] [--report-first-paint]
#include "app/model/SidebarItem.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/shell/LaunchProbes.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/PallinorApplication.h"

#include <QApplication>
#include <QCommandLineParser>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// The page named by --page, or a message naming every page when there is no such page.
std::optional<pallinor::SidebarItem> pageNamed(const std::string& name) {
    if (const auto item = pallinor::sidebarItemFromRawValue(name)) {
        return item;
    }
    std::string names;
    for (pallinor::SidebarItem item : pallinor::allSidebarItems) {
        names += (names.empty() ? "" : ", ") + std::string(pallinor::rawValue(item));
    }
    std::fprintf(stderr, "pallinor: there is no page \"%s\"; the pages are: %s\n", name.c_str(), names.c_str());
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    // First of all: a write to a pipe whose reader has gone (`| head -1`) must fail with EPIPE, not end us.
    std::signal(SIGPIPE, SIG_IGN);
    QCommandLineParser options;
    options.addHelpOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the main window after the first refresh "
                                                       "to <file>, then quit."),
                                        QStringLiteral("file"));
    const QCommandLineOption reportPaint(QStringLiteral("report-first-paint"),
                                         QStringLiteral("Log the time to the first painted window, then quit."));
    const QCommandLineOption downloadSample(
        QStringLiteral("download-sample"),
        QStringLiteral("With --screenshot: download the Get Started sample into <folder> before the picture."),
        QStringLiteral("folder"));
    const QCommandLineOption page(QStringLiteral("page"),
                                  QStringLiteral("Open the main window on the page <name> (containers, images, ...)."),
                                  QStringLiteral("name"));
    options.addOption(screenshot);
    options.addOption(reportPaint);
    options.addOption(page);
    options.addOption(downloadSample);
    // A wrong page name is refused before a display is needed; help and unknown options wait for process().
    QStringList arguments;
    for (int index = 0; index < argc; ++index) {
        arguments.append(QString::fromLocal8Bit(argv[index]));
    }
    std::optional<pallinor::SidebarItem> firstPage;
    if (options.parse(arguments) && options.isSet(page) &&
        !(firstPage = pageNamed(options.value(page).toStdString()))) {
        return 2;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pallinor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pallinor"));
    QApplication::setDesktopFileName(QStringLiteral("org.pallinor.Pallinor"));
    options.process(application);

    pallinor::PallinorApplication pallinorApp(
        pallinor::AppLaunchConfiguration(pallinor::AppLaunchConfiguration::processEnvironment()));
    pallinorApp.finishLaunching();
    pallinor::MainWindow* window = pallinorApp.mainWindows().front();
    if (firstPage) {
        // Before the window's first show starts the state, so the first refresh is this page's.
        pallinorApp.appState().selectMenu(*firstPage, false);
    }
    if (options.isSet(reportPaint)) {
        pallinor::reportFirstPaint(window, true);
    }
    if (options.isSet(screenshot)) {
        std::optional<std::filesystem::path> sampleDestination;
        if (options.isSet(downloadSample)) {
            sampleDestination = options.value(downloadSample).toStdString();
        }
        pallinor::startScreenTask(pallinor::saveScreenshotAfterRefresh(
            pallinorApp.appState(), window, options.value(screenshot).toStdString(), sampleDestination));
    }
    const int status = QApplication::exec();
    return status;
}
