/*
 * Carries a failure case with a system error code and maps the case to a string literal, so what()
 * allocates nothing and its pointer outlives the exception.
 */
#include "app/terminal/TerminalLaunchError.h"

namespace pallinor {

TerminalLaunchError::TerminalLaunchError(Case which, std::error_code cause)
    : which_(which)
    , cause_(cause) {}

const char* TerminalLaunchError::what() const noexcept {
    switch (which_) {
    case Case::noTerminalEmulator:
        return "No terminal emulator was found on PATH (x-terminal-emulator, gnome-terminal, konsole, "
               "xfce4-terminal or xterm)";
    case Case::startFailed:
        return "The terminal emulator could not be started";
    }
    // Reached only by a value that is none of the enumerators.
    return "The terminal emulator could not be started";
}

} // namespace pallinor
