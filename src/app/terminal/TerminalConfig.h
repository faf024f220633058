// TerminalConfig: one terminal program the user can pick in the settings, and `allTerminals`, the fixed list
// of the three supported ones. The choice is stored as the program's bundle identifier.
// isInstalled() looks on PATH each time it is read and caches nothing.
//   for (const TerminalConfig& terminal : allTerminals()) picker.add(terminal.name, terminal.isInstalled());
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

inline constexpr std::string_view terminalBundleID = "dev.idedo.Terminal";
inline constexpr std::string_view iTerm2BundleID = "com.googlecode.iterm2";
inline constexpr std::string_view ghosttyBundleID = "com.mitchellh.ghostty";

struct TerminalConfig {
    std::string id;
    std::string name;
    std::string bundleID;

    // True when a terminal emulator that stands for `bundleID` is found on PATH now.
    bool isInstalled() const;
};

// Terminal, iTerm2 and Ghostty, in that order.
const std::vector<TerminalConfig>& allTerminals();

} // namespace pallinor
