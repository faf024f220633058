// ExecutablePicker: how the settings ask for one existing file (an executable): the one path chooser of the
// state, opened where the current location points, with no New Folder. A choice runs to its end on its own: a
// path chosen after the settings form went is still handed to `save`, as long as the state lives. Main thread.
//   startScreenTask(browseAndSave(state, {"Select Docker Runtime", "Choose ...", state.dockerRuntimeLocation()},
//                                 [](AppState& s, const std::string& path) { s.saveDockerRuntimeLocation(path); }));
#pragma once

#include "app/state/AppState.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <string>

namespace pallinor {

// The folder a picker opens in: `startingPath` when it is a folder, else the folder that holds it.
std::string pickerStartFolder(const std::string& startingPath);

// The chosen file's path, or nothing when the user cancelled.
QCoro::Task<std::optional<std::string>> openFilePicker(AppState& state, std::string title, std::string message,
                                                       std::string startingPath);

struct ExecutableChoice {
    std::string title;
    std::string message;
    // Absent or empty: the picker starts from /usr/local/bin.
    std::optional<std::string> currentLocation;
};

QCoro::Task<> browseAndSave(AppState& state, ExecutableChoice choice,
                            std::function<void(AppState&, const std::string&)> save);

} // namespace pallinor
