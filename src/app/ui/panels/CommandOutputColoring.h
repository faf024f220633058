// CommandOutputColoring: what the command panel shows of a command's output for a query: the lines holding the
// query (all of it for an empty query), and, when that text looks like JSON, its tokens in their colours.
// Qt colours are chosen by the caller; this keeps the text rules in one testable place. Pure.
//   const CommandOutputShown shown = commandOutputShown(output, "error", "en-US");
//   shown.tokens;   // empty unless shown.text looks like JSON
#pragma once

#include "app/ui/text/JSONTokens.h"

#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

struct CommandOutputShown {
    std::string text;
    std::vector<JSONToken> tokens;
};

CommandOutputShown commandOutputShown(std::string_view output, std::string_view query, const std::string& locale);

} // namespace pallinor
