// LaunchProbes: what the command-line options of the binary measure or record about a launch, for the benchmarks
// and the demo script: the time from the process's start to the first painted main window, and a screenshot of
// the main window once its page has been refreshed. Each logs one line and may end the application. Main thread
// only.
//   reportFirstPaint(window, true);                                   // --report-first-paint
//   startScreenTask(saveScreenshotAfterRefresh(state, window, path));   // --screenshot FILE [--download-sample DIR]
#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <filesystem>
#include <optional>

class QWidget;

namespace pallinor {

class AppState;

// Milliseconds since the kernel started this process; nothing where the process table cannot tell.
std::optional<double> millisecondsSinceProcessStart();

// Logs "[Pallinor] First window painted <n> ms after start" once the window has painted for the first time,
// then quits the application when `quitAfterwards`.
void reportFirstPaint(QWidget* window, bool quitAfterwards);

// Refreshes the selected page, downloads the Get Started sample into `sampleDestination` when one is given, waits
// for the window to lay the result out, saves the window's picture as a PNG file and quits the application (with
// status 1 when the file could not be written).
QCoro::Task<> saveScreenshotAfterRefresh(AppState& state, QPointer<QWidget> window, std::filesystem::path file,
                                         std::optional<std::filesystem::path> sampleDestination = std::nullopt);

} // namespace pallinor
