/*
 * Converts network records between JSON and their structs, one pair of functions for each level.
 * Network is the outer record: its reader asks for the configuration and the status as typed
 * values, and its writer hands both back whole. The keys are spelled out separately in each
 * direction, so the two lists must be changed together.
 */
#include "app/model/Network.h"

#include "app/base/JsonWriter.h"

namespace pallinor {

using StringMap = std::map<std::string, std::string>;

NetworkConfiguration NetworkConfiguration::fromJSON(const ObjectReader& reader) {
    NetworkConfiguration configuration;
    configuration.creationDate = reader.required<std::string>("creationDate");
    // The labels, like the options below, must be present even when there are none: an empty
    // object decodes to an empty map, a missing key fails.
    configuration.labels = reader.required<StringMap>("labels");
    configuration.mode = reader.required<std::string>("mode");
    configuration.name = reader.required<std::string>("name");
    configuration.options = reader.required<StringMap>("options");
    configuration.plugin = reader.required<std::string>("plugin");
    configuration.ipv4Subnet = reader.optional<std::string>("ipv4Subnet");
    configuration.ipv6Subnet = reader.optional<std::string>("ipv6Subnet");
    return configuration;
}

Json NetworkConfiguration::toJSON() const {
    return ObjectWriter()
        .set("creationDate", creationDate)
        .set("labels", labels)
        .set("mode", mode)
        .set("name", name)
        .set("options", options)
        .set("plugin", plugin)
        .setOptional("ipv4Subnet", ipv4Subnet)
        .setOptional("ipv6Subnet", ipv6Subnet)
        .take();
}

// No key is required here, so an empty object still gives a status, one with no values, which
// differs from a network that has no status at all.
NetworkStatus NetworkStatus::fromJSON(const ObjectReader& reader) {
    NetworkStatus status;
    status.ipv4Gateway = reader.optional<std::string>("ipv4Gateway");
    status.ipv4Subnet = reader.optional<std::string>("ipv4Subnet");
    status.ipv6Subnet = reader.optional<std::string>("ipv6Subnet");
    return status;
}

Json NetworkStatus::toJSON() const {
    return ObjectWriter()
        .setOptional("ipv4Gateway", ipv4Gateway)
        .setOptional("ipv4Subnet", ipv4Subnet)
        .setOptional("ipv6Subnet", ipv6Subnet)
        .take();
}

Network Network::fromJSON(const ObjectReader& reader) {
    Network network;
    network.id = reader.required<std::string>("id");
    network.configuration = reader.required<NetworkConfiguration>("configuration");
    // Only absence is tolerated: a status that is present but holds a value of the wrong type
    // still fails the whole network.
    network.status = reader.optional<NetworkStatus>("status");
    return network;
}

Json Network::toJSON() const {
    return ObjectWriter().set("id", id).set("configuration", configuration).setOptional("status", status).take();
}

} // namespace pallinor
