// DockerRegistryRows: the Registries page's Docker rows, from the engine's system information and from the
// client configuration file that `docker login` writes (~/.docker/config.json). Pure and thread-safe.
// The raw JSON of a configuration row never carries a credential: members named "auth", or whose lower-cased
// name holds "password", "token" or "secret", are dropped at every depth of the entry; the summaries still see
// the whole entry.
//   std::vector<RegistryRow> rows = dockerInfoRegistryRows(info);
//   std::vector<RegistryRow> more = dockerConfigRegistryRows(readFile(home / ".docker/config.json"));
#pragma once

#include "app/model/DockerInfoPayload.h"
#include "app/model/RegistryRow.h"

#include <string_view>
#include <vector>

namespace pallinor {

// One row per index configuration, in key order; with none, one "Index server" row for a non-blank index
// server address.
std::vector<RegistryRow> dockerInfoRegistryRows(const DockerInfoPayload& info);

// The "auths" rows in name order, then the rows of "credHelpers" hosts without an "auths" entry and with a
// non-empty helper. A top level that is not an object, or members of other shapes, give no rows. Throws
// DecodingError when the text is not JSON.
std::vector<RegistryRow> dockerConfigRegistryRows(std::string_view configText);

} // namespace pallinor
