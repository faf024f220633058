// TerminalLauncher: opens a window of the user's chosen terminal program that runs one command line and then
// stays open with an interactive shell. launch() starts the program and returns at once; it neither waits for
// it nor reads its output, and throws TerminalLaunchError when the window cannot be opened. The launchers keep
// no state; callers ask isInstalled() before launch().
//
// On this desktop the program is a terminal emulator found on PATH, for each of the three choices (see
// TerminalEmulator.h), and launch() fails only when none is installed. The scripts and argument lists that hand a
// command to Terminal, iTerm2 and Ghostty on their own platform are built by the static functions below, byte for
// byte as those programs take them.
//   GhosttyLauncher ghostty;
//   if (ghostty.isInstalled()) ghostty.launch("docker exec -it web sh");
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/terminal/TerminalConfig.h"

namespace pallinor {

class TerminalLauncher {
public:
    virtual ~TerminalLauncher() = default;

    virtual const std::string& id() const = 0;
    virtual const std::string& displayName() const = 0;
    virtual const std::string& bundleID() const = 0;
    virtual bool isInstalled() const = 0;
    virtual void launch(std::string_view command) const = 0;
};

// Each launcher's fields are its row of allTerminals().
class ConfiguredTerminalLauncher : public TerminalLauncher {
public:
    const std::string& id() const override { return config_.id; }
    const std::string& displayName() const override { return config_.name; }
    const std::string& bundleID() const override { return config_.bundleID; }
    bool isInstalled() const override { return config_.isInstalled(); }

protected:
    explicit ConfiguredTerminalLauncher(const TerminalConfig& config)
        : config_(config) {}

private:
    TerminalConfig config_;
};

// Backslashes doubled first, then every double quote preceded by a backslash, so the text can stand between
// double quotes in a script; nothing else changes.
std::string escapeForScriptString(std::string_view command);

class TerminalAppLauncher final : public ConfiguredTerminalLauncher {
public:
    TerminalAppLauncher();
    void launch(std::string_view command) const override;

    // The script that makes Terminal run the command in a new window, and the arguments of osascript for it.
    static std::string script(std::string_view command);
    static std::vector<std::string> scriptArguments(std::string_view command);
};

class iTerm2Launcher final : public ConfiguredTerminalLauncher {
public:
    iTerm2Launcher();
    void launch(std::string_view command) const override;

    static std::string script(std::string_view command);
    static std::vector<std::string> scriptArguments(std::string_view command);
};

class GhosttyLauncher final : public ConfiguredTerminalLauncher {
public:
    GhosttyLauncher();
    void launch(std::string_view command) const override;

    // The arguments of `open` that start Ghostty running the command: every single quote written as '\''
    // and "; exec bash" appended.
    static std::vector<std::string> openArguments(std::string_view command);
};

} // namespace pallinor
