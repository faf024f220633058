// The program's entry: the application object decides the launch, makes the shared state and opens the main
// window; the event loop runs until the last window closes.
//   pallinor [--screenshot FILE] [--report-first-paint]
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/shell/LaunchProbes.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/PallinorApplication.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pallinor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pallinor"));
    QApplication::setDesktopFileName(QStringLiteral("org.pallinor.Pallinor"));

    QCommandLineParser options;
    options.addHelpOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the main window after the first refresh "
                                                       "to <file>, then quit."),
                                        QStringLiteral("file"));
    const QCommandLineOption reportPaint(QStringLiteral("report-first-paint"),
                                         QStringLiteral("Log the time to the first painted window, then quit."));
    options.addOption(screenshot);
    options.addOption(reportPaint);
    options.process(application);

    pallinor::PallinorApplication pallinorApp(
        pallinor::AppLaunchConfiguration(pallinor::AppLaunchConfiguration::processEnvironment()));
    pallinorApp.finishLaunching();
    pallinor::MainWindow* window = pallinorApp.mainWindows().front();
    if (options.isSet(reportPaint)) {
        pallinor::reportFirstPaint(window, true);
    }
    if (options.isSet(screenshot)) {
        pallinor::startScreenTask(pallinor::saveScreenshotAfterRefresh(pallinorApp.appState(), window,
                                                                       options.value(screenshot).toStdString()));
    }
    const int status = QApplication::exec();
    return status;
}
