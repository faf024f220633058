// ExportOutputParser: reads the variables out of text pasted from a shell's `export` (bash's "declare -x" lines,
// zsh's "export" lines, or plain KEY=value lines), for a new environment set. Pure and thread-safe; never fails:
// lines it cannot use are skipped. The result keeps the input order and repeats, and holds no key-only variable.
//   parseExportOutput("declare -x HOME=\"/tmp/home\"\nPATH=/bin");   // {HOME, /tmp/home}, {PATH, /bin}
#pragma once

#include "app/model/Environment.h"

#include <optional>
#include <string_view>
#include <vector>

namespace pallinor {

std::vector<EnvVarItemData> parseExportOutput(std::string_view text);

// One line already stripped of its prefix: the key before the first "=" (blanks trimmed, never empty) and the
// value after it, untouched but for one pair of matching outer quotes.
std::optional<EnvVarItemData> parseKeyValue(std::string_view line);

} // namespace pallinor
