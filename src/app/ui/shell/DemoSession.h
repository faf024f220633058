// DemoSession: what the demo script's launch (--demo-data FOLDER) adds to the session so that every page shows
// something real at first look: a saved environment set of two variables when none is saved, and a finished
// Docker build of the folder's Dockerfile in the build history (the image it makes and its history selected).
// The build goes through AppState as the Build sheet's does; a failure ends in the history. Main thread only.
//   co_await fillDemoSession(state, "/tmp/pallinor-demo/build");
#pragma once

#include <qcoro/qcorotask.h>

#include <filesystem>

namespace pallinor {

class AppState;

QCoro::Task<> fillDemoSession(AppState& state, std::filesystem::path buildFolder);

} // namespace pallinor
