// DockerInfoPayload: the part of the Docker Engine's system-information reply (GET /info) the application
// uses: the plug-ins by type, the index server address and the registry configuration; every other key is
// ignored. Read-only and strict: a value of the wrong JSON type anywhere it reads, or a "RegistryConfig"
// without one of its three keys, fails the whole reply with DecodingError; only a missing or null
// "Plugins", "IndexServerAddress" or "RegistryConfig" (and a null list of plug-ins) takes its fallback.
//   const auto info = decodeJson<DockerInfoPayload>(reply.body);
//   info.plugins.valuesByType().at("Volume");   // {"local"}
#pragma once

#include "app/base/JsonReader.h"
#include "app/model/DockerPluginSnapshot.h"
#include "app/model/DockerRegistryConfigSnapshot.h"

#include <optional>
#include <string>

namespace pallinor {

struct DockerInfoPayload {
    DockerPluginSnapshot plugins{};
    std::optional<std::string> indexServerAddress{};
    DockerRegistryConfigSnapshot registryConfig{};

    static DockerInfoPayload fromJSON(const ObjectReader& reader);
};

} // namespace pallinor
