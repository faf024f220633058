/*
 * Reads the Docker information reply into the application's snapshot types. Payload-only shapes, a
 * strict registry struct and a map of nullable plug-in lists, are decoded first and then moved or
 * converted into the snapshots. This keeps the reply's rules on missing and null values apart from
 * the types the application uses.
 */
#include "app/model/DockerInfoPayload.h"

#include <map>
#include <utility>
#include <vector>

namespace pallinor {
namespace {

// "RegistryConfig" as the reply writes it: unlike the snapshot, each of its keys is required.
struct RegistryConfigPayload {
    std::vector<std::string> insecureRegistryCIDRs;
    std::map<std::string, DockerRegistryIndexConfig> indexConfigs;
    std::vector<std::string> mirrors;

    static RegistryConfigPayload fromJSON(const ObjectReader& reader) {
        RegistryConfigPayload payload;
        payload.insecureRegistryCIDRs = reader.required<std::vector<std::string>>("InsecureRegistryCIDRs");
        payload.indexConfigs = reader.required<std::map<std::string, DockerRegistryIndexConfig>>("IndexConfigs");
        payload.mirrors = reader.required<std::vector<std::string>>("Mirrors");
        return payload;
    }
};

} // namespace

DockerInfoPayload DockerInfoPayload::fromJSON(const ObjectReader& reader) {
    using PluginLists = std::map<std::string, std::optional<std::vector<std::string>>>;
    // The inner optional lets a type carry null instead of a list; a missing "Plugins" becomes an
    // empty map.
    const PluginLists lists = reader.optional<PluginLists>("Plugins").value_or(PluginLists());

    DockerInfoPayload payload;
    payload.indexServerAddress = reader.optional<std::string>("IndexServerAddress");
    // Only absence of the whole object leads to the empty snapshot; when present, it must have all
    // its keys.
    if (std::optional<RegistryConfigPayload> config = reader.optional<RegistryConfigPayload>("RegistryConfig")) {
        payload.registryConfig = {std::move(config->insecureRegistryCIDRs), std::move(config->indexConfigs),
                                  std::move(config->mirrors)};
    } else {
        payload.registryConfig = DockerRegistryConfigSnapshot::empty();
    }

    DockerPluginSnapshot::ValuesByType valuesByType;
    for (const auto& [type, names] : lists) {
        // A null list becomes an empty one, so the plug-in type itself stays listed.
        valuesByType.emplace(type, names.value_or(std::vector<std::string>()));
    }
    payload.plugins = DockerPluginSnapshot(std::move(valuesByType));
    return payload;
}

} // namespace pallinor
