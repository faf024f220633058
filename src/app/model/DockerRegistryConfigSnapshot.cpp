/*
 * Reads one registry index from its JSON object and hands out a shared empty configuration.
 */
#include "app/model/DockerRegistryConfigSnapshot.h"

namespace pallinor {

DockerRegistryIndexConfig DockerRegistryIndexConfig::fromJSON(const ObjectReader& reader) {
    DockerRegistryIndexConfig config;
    config.name = reader.required<std::string>("Name");
    config.mirrors = reader.required<std::vector<std::string>>("Mirrors");
    config.secure = reader.required<bool>("Secure");
    config.official = reader.required<bool>("Official");
    return config;
}

const DockerRegistryConfigSnapshot& DockerRegistryConfigSnapshot::empty() {
    // Built on the first call, which the language makes thread-safe, then shared by later callers.
    static const DockerRegistryConfigSnapshot value;
    return value;
}

} // namespace pallinor
