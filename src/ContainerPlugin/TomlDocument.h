// TomlDocument: a TOML text as the system's JSON value, so a record decodes from TOML and JSON through its one
// strict reader. Tables become objects (keys in the text's order), arrays arrays, and each value keeps its
// kind: text, integer, float or boolean. Dates and times have no JSON kind and are refused. Pure.
//   const Json document = parseTomlDocument(text, "config.toml");
//   PluginConfig::fromJSON(pallinor::ObjectReader(document));
#pragma once

#include "app/base/Json.h"

#include <string_view>

namespace ContainerPlugin {

// Throws pallinor::DecodingError (dataCorrupted) for a syntax error, naming `source` with line and column, and for a
// date or time value, naming its key path.
pallinor::Json parseTomlDocument(std::string_view text, std::string_view source);

} // namespace ContainerPlugin
