// TerminalEmulator: the program on this desktop that opens a window for a terminal choice, and the argument
// list that makes it run a command line in bash and leave an interactive shell open afterwards.
// findTerminalEmulator reads the file system each call (no cache) and never throws.
//   if (auto emulator = findTerminalEmulator(terminalBundleID, currentSearchPath()))
//       startDetached(emulator->arguments("docker exec -it web sh"));
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

struct TerminalEmulator {
    std::string path;          // absolute path of the executable
    std::string executeOption; // what comes before the program to run: "-e", or "--" for gnome-terminal

    // path, executeOption, "bash", "-c", the command line followed by "; exec bash".
    std::vector<std::string> arguments(std::string_view commandLine) const;

    bool operator==(const TerminalEmulator&) const = default;
};

// The emulator for a terminal's bundle identifier, looked up in the folders of `searchPath` (a PATH value): the
// first of x-terminal-emulator, gnome-terminal, konsole, xfce4-terminal and xterm, with `ghostty` tried before
// them for Ghostty. Terminal and iTerm2 have no program of their own on this desktop, so every choice opens
// wherever any emulator is installed. Unknown identifiers have none.
std::optional<TerminalEmulator> findTerminalEmulator(std::string_view bundleID, std::string_view searchPath);

// The PATH of this process, or the system's default folders when it has none.
std::string currentSearchPath();

} // namespace pallinor
