/*
 * Ties each pickable terminal to the emulator lookup: a row counts as installed exactly when
 * findTerminalEmulator returns a value for its bundle identifier and the PATH of that moment.
 */
#include "app/terminal/TerminalConfig.h"

#include "app/terminal/TerminalEmulator.h"

namespace pallinor {

bool TerminalConfig::isInstalled() const {
    return findTerminalEmulator(bundleID, currentSearchPath()).has_value();
}

const std::vector<TerminalConfig>& allTerminals() {
    static const std::vector<TerminalConfig> terminals{
        {"terminal", "Terminal", std::string(terminalBundleID)},
        {"iterm2", "iTerm2", std::string(iTerm2BundleID)},
        {"ghostty", "Ghostty", std::string(ghosttyBundleID)},
    };
    return terminals;
}

} // namespace pallinor
