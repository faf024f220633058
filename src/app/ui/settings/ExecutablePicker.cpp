/*
 * Asks the user for one file and hands the chosen path to a save function. browseAndSave picks the
 * starting path, openFilePicker turns it into a request to the state's path chooser, and the
 * result comes back through the two coroutines.
 */
#include "app/ui/settings/ExecutablePicker.h"

#include "app/state/PathChoicePrompt.h"

#include <QPointer>

#include <filesystem>
#include <system_error>

namespace pallinor {

namespace {

constexpr const char* defaultStartingPath = "/usr/local/bin";

} // namespace

std::string pickerStartFolder(const std::string& startingPath) {
    std::error_code error;
    // With an error code, is_directory returns false for a missing or unreadable path instead of
    // throwing. "/usr/local/bin/docker", being a file, then gives its parent "/usr/local/bin".
    if (std::filesystem::is_directory(startingPath, error)) {
        return startingPath;
    }
    return std::filesystem::path(startingPath).parent_path().string();
}

QCoro::Task<std::optional<std::string>> openFilePicker(AppState& state, std::string title, std::string message,
                                                       std::string startingPath) {
    PathChoiceRequest request{std::move(title), std::move(message), PathChoiceRequest::Kind::file,
                              pickerStartFolder(startingPath)};
    auto choice = awaitPathChoice(state.pathChoicePrompt(), std::move(request));
    std::optional<std::string> chosen = co_await choice;
    co_return chosen;
}

// The choice and the save function are taken by value, because the caller's temporaries may be
// gone when the coroutine resumes.
QCoro::Task<> browseAndSave(AppState& state, ExecutableChoice choice,
                            std::function<void(AppState&, const std::string&)> save) {
    // The pointer becomes null if the state is destroyed while the chooser is open. The reference
    // must not be used after the wait until this has been checked.
    QPointer<AppState> alive(&state);
    const std::string startingPath = choice.currentLocation && !choice.currentLocation->empty()
                                         ? *choice.currentLocation
                                         : std::string(defaultStartingPath);
    auto picked = openFilePicker(state, std::move(choice.title), std::move(choice.message), startingPath);
    const std::optional<std::string> chosen = co_await picked;
    if (alive && chosen) {
        save(state, *chosen);
    }
}

} // namespace pallinor
