// TerminalLaunchError: why a terminal launcher could not open its window. what() is the fixed English text of
// the case; for startFailed, cause() holds the system's reason.
//   try { launcher.launch(command); } catch (const TerminalLaunchError& error) { showAlert(error.what()); }
#pragma once

#include <exception>
#include <system_error>

namespace pallinor {

class TerminalLaunchError : public std::exception {
public:
    enum class Case {
        noTerminalEmulator, // none of the terminal emulators is on PATH
        startFailed,        // the emulator was found but could not be started
    };

    explicit TerminalLaunchError(Case which, std::error_code cause = {});

    Case which() const { return which_; }
    std::error_code cause() const { return cause_; }
    const char* what() const noexcept override;

private:
    Case which_;
    std::error_code cause_;
};

} // namespace pallinor
