/*
 * Turns each request for logs, inspect output or a command into a message for the application log;
 * the state passed in is left untouched.
 */
#include "app/ui/containers/ContainerPanelRequests.h"

#include "app/log/Logger.h"

namespace pallinor {
namespace {

void logUnavailable(const std::string& what, const std::string& id) {
    Logger::shared().log("[ContainersView] " + what + " for " + id + " is not available in this version");
}

} // namespace

void requestContainerLogs(AppState& state, const std::string& id) {
    static_cast<void>(state);
    logUnavailable("Logs", id);
}

void requestContainerInspect(AppState& state, const std::string& id) {
    static_cast<void>(state);
    logUnavailable("Inspect", id);
}

void requestContainerCommand(AppState& state, const std::string& id, const std::string& command, bool tty,
                             bool interactive) {
    static_cast<void>(state);
    // For "ls -l" on "web" with only interactive set, the message reads: Running "ls -l"
    // interactively for web is not available in this version.
    logUnavailable(
        "Running \"" + command + "\"" + (tty ? " in a terminal" : "") + (interactive ? " interactively" : ""), id);
}

} // namespace pallinor
