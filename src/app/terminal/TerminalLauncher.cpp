/*
 * Opens an emulator window for each launcher, and separately builds the scripts and argument lists
 * that hand a command to the macOS programs. Each launch() goes through launchIn, which looks the
 * emulator up afresh, builds its arguments and starts it detached, turning a failed lookup or a
 * std::system_error into TerminalLaunchError. The script and argument builders take no part in
 * launch().
 */
#include "app/terminal/TerminalLauncher.h"

#include <stdexcept>
#include <system_error>

#include "app/process/DetachedProcess.h"
#include "app/terminal/TerminalEmulator.h"
#include "app/terminal/TerminalLaunchError.h"

namespace pallinor {
namespace {

// Returns a reference into the static list, so it stays valid after the call. The identifiers
// passed by the constructors below each have a row; the throw is reached only if the constants and
// the list stop matching.
const TerminalConfig& terminalRow(std::string_view bundleID) {
    for (const TerminalConfig& row : allTerminals()) {
        if (row.bundleID == bundleID) {
            return row;
        }
    }
    throw std::logic_error("no terminal row for " + std::string(bundleID));
}

void launchIn(std::string_view bundleID, std::string_view command) {
    const auto emulator = findTerminalEmulator(bundleID, currentSearchPath());
    if (!emulator) {
        throw TerminalLaunchError(TerminalLaunchError::Case::noTerminalEmulator);
    }
    // The command reaches bash -c as an argument of its own, so it goes as typed: no shell quoting to undo.
    try {
        startDetached(emulator->arguments(command));
    } catch (const std::system_error& error) {
        // Keeps the system's error code, which cause() hands out later. Other exception types
        // leave launchIn unchanged.
        throw TerminalLaunchError(TerminalLaunchError::Case::startFailed, error.code());
    }
}

} // namespace

std::string escapeForScriptString(std::string_view command) {
    std::string escaped;
    escaped.reserve(command.size());
    for (const char c : command) {
        // Both characters are handled in a single pass, so a backslash added here is not escaped a
        // second time. The text a\"b comes out as a\\\"b.
        if (c == '\\' || c == '"') {
            escaped.push_back('\\');
        }
        escaped.push_back(c);
    }
    return escaped;
}

TerminalAppLauncher::TerminalAppLauncher()
    : ConfiguredTerminalLauncher(terminalRow(terminalBundleID)) {}

void TerminalAppLauncher::launch(std::string_view command) const {
    launchIn(bundleID(), command);
}

std::string TerminalAppLauncher::script(std::string_view command) {
    std::string text = "tell application \"Terminal\"\n"
                       "    activate\n"
                       "    do script \"";
    text += escapeForScriptString(command);
    text += "\"\nend tell";
    return text;
}

std::vector<std::string> TerminalAppLauncher::scriptArguments(std::string_view command) {
    // osascript takes the text after -e as one argument, so the script's line breaks need no
    // splitting.
    return {"-e", script(command)};
}

iTerm2Launcher::iTerm2Launcher()
    : ConfiguredTerminalLauncher(terminalRow(iTerm2BundleID)) {}

void iTerm2Launcher::launch(std::string_view command) const {
    launchIn(bundleID(), command);
}

std::string iTerm2Launcher::script(std::string_view command) {
    std::string text = "tell application \"iTerm\"\n"
                       "    activate\n"
                       "    create window with default profile\n"
                       "    tell current session of current window\n"
                       "        write text \"";
    text += escapeForScriptString(command);
    text += "\"\n"
            "    end tell\n"
            "end tell";
    return text;
}

std::vector<std::string> iTerm2Launcher::scriptArguments(std::string_view command) {
    return {"-e", script(command)};
}

GhosttyLauncher::GhosttyLauncher()
    : ConfiguredTerminalLauncher(terminalRow(ghosttyBundleID)) {}

void GhosttyLauncher::launch(std::string_view command) const {
    launchIn(bundleID(), command);
}

std::vector<std::string> GhosttyLauncher::openArguments(std::string_view command) {
    std::string prepared;
    // Room for the command and the 11 characters of "; exec bash". Each single quote needs three
    // characters more than this, and the string grows by itself for those.
    prepared.reserve(command.size() + 11);
    for (const char c : command) {
        if (c == '\'') {
            prepared.append("'\\''");
        } else {
            prepared.push_back(c);
        }
    }
    prepared.append("; exec bash");
    return {"-a", "Ghostty", "--args", "-e", "bash", "-c", std::move(prepared)};
}

} // namespace pallinor
