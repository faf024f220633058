/*
 * Turns a bundle identifier into an executable path plus the option that introduces a command, and
 * those into a full argument list. findTerminalEmulator picks the candidates, foundEmulator tries
 * one of them, and findExecutable walks the search path folder by folder. Candidate order outranks
 * folder order: konsole in the last folder wins over xterm in the first.
 */
#include "app/terminal/TerminalEmulator.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "app/terminal/TerminalConfig.h"

namespace pallinor {
namespace {

struct Candidate {
    std::string_view name;
    std::string_view executeOption;
};

// xfce4-terminal's -e takes the whole command as one string; -x takes the rest of the arguments as xterm's -e does.
constexpr Candidate desktopTerminals[] = {
    {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},
    {"xfce4-terminal", "-x"},      {"xterm", "-e"},
};
constexpr Candidate ghosttyTerminal{"ghostty", "-e"};

// The earliest folder that holds an executable regular file wins. For "/usr/bin:bin:/opt" it tries
// /usr/bin, skips bin and then tries /opt.
std::optional<std::string> findExecutable(std::string_view name, std::string_view searchPath) {
    while (true) {
        const std::size_t colon = searchPath.find(':');
        // With no colon left, colon is npos and substr takes the whole remainder, so the last
        // folder is searched before the loop ends.
        const std::string_view folder = searchPath.substr(0, colon);
        // Empty and relative entries name the working folder, from which no terminal is meant to be started.
        if (!folder.empty() && folder.front() == '/') {
            const std::filesystem::path candidate = std::filesystem::path(folder) / name;
            std::error_code error;
            // The error_code overload answers false for a missing or unreadable folder instead of
            // throwing. access alone would also accept a directory, whose execute bit means that
            // it may be entered.
            if (std::filesystem::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0) {
                return candidate.string();
            }
        }
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        searchPath.remove_prefix(colon + 1);
    }
}

std::optional<TerminalEmulator> foundEmulator(const Candidate& candidate, std::string_view searchPath) {
    if (auto path = findExecutable(candidate.name, searchPath)) {
        return TerminalEmulator{std::move(*path), std::string(candidate.executeOption)};
    }
    return std::nullopt;
}

std::optional<TerminalEmulator> firstDesktopTerminal(std::string_view searchPath) {
    for (const Candidate& candidate : desktopTerminals) {
        if (auto emulator = foundEmulator(candidate, searchPath)) {
            return emulator;
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> TerminalEmulator::arguments(std::string_view commandLine) const {
    std::string script(commandLine);
    // The semicolon starts the second bash whether or not the command succeeded, and exec lets it
    // replace the one that ran the command.
    script.append("; exec bash");
    return {path, executeOption, "bash", "-c", std::move(script)};
}

std::optional<TerminalEmulator> findTerminalEmulator(std::string_view bundleID, std::string_view searchPath) {
    if (bundleID == ghosttyBundleID) {
        if (auto ghostty = foundEmulator(ghosttyTerminal, searchPath)) {
            return ghostty;
        }
        return firstDesktopTerminal(searchPath);
    }
    if (bundleID == terminalBundleID || bundleID == iTerm2BundleID) {
        return firstDesktopTerminal(searchPath);
    }
    return std::nullopt;
}

std::string currentSearchPath() {
    const char* path = std::getenv("PATH");
    // A PATH that is set but empty is returned as it is, and no folder is searched then.
    return path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
}

} // namespace pallinor
