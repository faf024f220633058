/*
 * Composes the command panel's texts from plain values, keeping no state. The output text is
 * gathered as a list of non-empty parts and joined at the end, while the status is picked by the
 * first condition that holds.
 */
#include "app/model/CommandOutputText.h"

#include "app/base/UnicodeText.h"

#include <vector>

namespace pallinor {

std::string formatCommandOutput(std::string_view standardOutput, std::string_view standardError,
                                std::int32_t exitCode) {
    std::vector<std::string> parts;
    const std::string output = trimmingWhitespaceAndNewlines(standardOutput);
    const std::string error = trimmingWhitespaceAndNewlines(standardError);
    if (!output.empty()) {
        parts.push_back(output);
    }
    if (!error.empty()) {
        parts.push_back("stderr:\n" + error);
    }
    // Tested before the exit code is added, so a silent failure shows both this sentence and its
    // code.
    if (parts.empty()) {
        parts.emplace_back("Command completed with no output.");
    }
    if (exitCode != 0) {
        parts.push_back("Exit code: " + std::to_string(exitCode));
    }
    std::string text;
    for (const std::string& part : parts) {
        // No part is empty, so an empty text marks the first part, which takes no separator.
        text += (text.empty() ? "" : "\n\n") + part;
    }
    return text;
}

std::string commandStatusText(bool isRunning, std::optional<std::int32_t> exitCode, std::string_view output) {
    if (isRunning) {
        return "Running command...";
    }
    // Zero is shown here too, unlike in formatCommandOutput.
    if (exitCode) {
        return "Exit code: " + std::to_string(*exitCode);
    }
    return output.empty() ? "No command output yet" : "Command completed";
}

} // namespace pallinor
