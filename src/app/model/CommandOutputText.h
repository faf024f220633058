// The text of the command panel: formatCommandOutput builds the shown output of a finished run from its trimmed
// standard output, its trimmed standard error under "stderr:", or "Command completed with no output." when both
// are empty, and "Exit code: N" for a non-zero status, the parts joined by a blank line. commandStatusText is
// the one-line status above it. Pure.
//   formatCommandOutput("", "", 2);   // "Command completed with no output.\n\nExit code: 2"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pallinor {

std::string formatCommandOutput(std::string_view standardOutput, std::string_view standardError,
                                std::int32_t exitCode);
std::string commandStatusText(bool isRunning, std::optional<std::int32_t> exitCode, std::string_view output);

} // namespace pallinor
