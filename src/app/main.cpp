// The program's entry: the application object decides the launch, makes the shared state and opens the main
// window; the event loop runs until the last window closes.
//   pallinor [--page NAME] [--screenshot FILE [--download-sample FOLDER]] [--report-first-paint]
//           [--demo-data FOLDER]
#include "app/model/SidebarItem.h"
#include "app/ui/kit/ControlOutlineStyle.h"
#include "app/ui/kit/PortalAccessibilityDisplayOptions.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/shell/DemoSession.h"
#include "app/ui/shell/LaunchProbes.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/PallinorApplication.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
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

// The demo's data first, so that the picture shows it.
QCoro::Task<> fillDemoThenSavePicture(pallinor::AppState& state, QPointer<QWidget> window,
                                      std::filesystem::path buildFolder, std::optional<std::filesystem::path> picture,
                                      std::optional<std::filesystem::path> sampleDestination) {
    co_await pallinor::fillDemoSession(state, std::move(buildFolder));
    if (picture) {
        co_await pallinor::saveScreenshotAfterRefresh(state, window, *picture, std::move(sampleDestination));
    }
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
    const QCommandLineOption demoData(QStringLiteral("demo-data"),
                                      QStringLiteral("Add the demo's data to the session: a saved environment set "
                                                     "when there is none and a Docker build of <folder>, finished "
                                                     "before any screenshot."),
                                      QStringLiteral("folder"));
    options.addOption(screenshot);
    options.addOption(reportPaint);
    options.addOption(page);
    options.addOption(downloadSample);
    options.addOption(demoData);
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
    QApplication::setStyle(new pallinor::ControlOutlineStyle);
    options.process(application);
    // The desktop's accessibility settings, before any window takes its colours from them.
    pallinor::setAccessibilityDisplayOptionsSource(
        std::make_shared<pallinor::PortalAccessibilityDisplayOptions>(QDBusConnection::sessionBus()));

    int status = 0;
    {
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
        std::optional<std::filesystem::path> picture;
        if (options.isSet(screenshot)) {
            picture = options.value(screenshot).toStdString();
        }
        std::optional<std::filesystem::path> sampleDestination;
        if (options.isSet(downloadSample)) {
            sampleDestination = options.value(downloadSample).toStdString();
        }
        if (options.isSet(demoData)) {
            pallinor::startScreenTask(fillDemoThenSavePicture(pallinorApp.appState(), window,
                                                              options.value(demoData).toStdString(), picture,
                                                              sampleDestination));
        } else if (picture) {
            pallinor::startScreenTask(
                pallinor::saveScreenshotAfterRefresh(pallinorApp.appState(), window, *picture, sampleDestination));
        }
        status = QApplication::exec();
    }
    // The portal's connection goes while the application object still stands; no window is left to tell.
    pallinor::setAccessibilityDisplayOptionsSource(std::make_shared<pallinor::NoAccessibilityDisplayOptions>());
    return status;
}
