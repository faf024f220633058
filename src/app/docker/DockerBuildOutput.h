// formatBuildOutputLine: one line of the engine's JSON build (or pull) progress as display text: "stream" as it
// is, "error" as "Error: <text>\n", "status" with its id and progress, "aux" with an image ID as "Built image ID:
// <id>\n", anything else as the line with a line feed. A blank line gives nothing. Pure; never fails.
// buildErrorText: the text of the line's "error", when it reports one: what ends a build or a pull as failed.
//   formatBuildOutputLine(R"({"stream":"Step 1/2 : FROM busybox\n"})");   // "Step 1/2 : FROM busybox\n"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pallinor {

std::optional<std::string> formatBuildOutputLine(std::string_view line);

std::optional<std::string> buildErrorText(std::string_view line);

} // namespace pallinor
