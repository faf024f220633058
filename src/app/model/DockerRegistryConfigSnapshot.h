// DockerRegistryConfigSnapshot, DockerRegistryIndexConfig: the Docker Engine's registry configuration as the
// system-information reply gives it, from which the registry rows of Docker are listed. Plain values with
// equality over every field. An index configuration reads strictly: its four keys are required and typed,
// and DecodingError names the key at fault.
//   const DockerRegistryConfigSnapshot& none = DockerRegistryConfigSnapshot::empty();
//   for (const auto& [key, index] : snapshot.indexConfigs) show(index.name, index.secure);
#pragma once

#include "app/base/JsonReader.h"

#include <map>
#include <string>
#include <vector>

namespace pallinor {

struct DockerRegistryIndexConfig {
    std::string name{};
    std::vector<std::string> mirrors{};
    bool secure = false;
    bool official = false;

    static DockerRegistryIndexConfig fromJSON(const ObjectReader& reader);
    bool operator==(const DockerRegistryIndexConfig&) const = default;
};

struct DockerRegistryConfigSnapshot {
    std::vector<std::string> insecureRegistryCIDRs{};                // as reported
    std::map<std::string, DockerRegistryIndexConfig> indexConfigs{}; // keyed by the engine's key for the index
    std::vector<std::string> mirrors{};

    // The shared value with both lists and the map empty.
    static const DockerRegistryConfigSnapshot& empty();
    bool operator==(const DockerRegistryConfigSnapshot&) const = default;
};

} // namespace pallinor
