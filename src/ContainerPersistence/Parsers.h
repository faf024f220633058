// Parsers: the boolean text shared by the machine settings and the command line. "true" and "t" are true,
// "false" and "f" false, in any letter case and without trimming; every other text gives nothing. Pure.
//   Parsers::parseBool("T");       // true
//   Parsers::parseBool(" true");   // nothing
#pragma once

#include <optional>
#include <string_view>

namespace ContainerPersistence::Parsers {

std::optional<bool> parseBool(std::string_view text);

} // namespace ContainerPersistence::Parsers
