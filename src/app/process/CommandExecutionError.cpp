/*
 * Composes the message once, in the constructor, so that what() only returns a pointer into the
 * stored text.
 */
#include "app/process/CommandExecutionError.h"

#include "app/base/UnicodeText.h"

#include <cmath>

namespace pallinor {

// 1.9 gives "Timed out after 1 seconds.", and 0.5 gives 0.
std::string CommandExecutionError::timeoutMessage(double timeoutSeconds) {
    // Whole seconds, the fraction dropped.
    return "Timed out after " + std::to_string(static_cast<long long>(std::trunc(timeoutSeconds))) + " seconds.";
}

CommandExecutionError::CommandExecutionError(std::string command, std::int32_t exitCode, std::string stderrText)
    : command_(std::move(command))
    , exitCode_(exitCode)
    , stderr_(std::move(stderrText)) {
    // Only the shown text is trimmed; stderr_ keeps what the command wrote.
    description_ = trimmingWhitespaceAndNewlines(stderr_);
    if (description_.empty()) {
        description_ = command_ + " failed with exit code " + std::to_string(exitCode_) + ".";
    }
}

} // namespace pallinor
