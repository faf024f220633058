// Network, NetworkConfiguration, NetworkStatus: one element of `container network ls --format json`, with
// every value kept exactly as the command line prints it (dates and address ranges stay text). Decoding is
// strict and throws DecodingError naming the key: a missing or null required key, or a value of another
// JSON type (optional keys included), fails the whole document; unknown keys are ignored. Plain values.
//   const auto networks = decodeJson<std::vector<Network>>(result.stdout);
//   networks[0].configuration.name;   // "default"
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <map>
#include <optional>
#include <string>

namespace pallinor {

struct NetworkConfiguration {
    std::string creationDate{}; // as printed
    std::map<std::string, std::string> labels{};
    std::string mode{};
    std::string name{};
    std::map<std::string, std::string> options{};
    std::string plugin{};
    std::optional<std::string> ipv4Subnet{};
    std::optional<std::string> ipv6Subnet{};

    static NetworkConfiguration fromJSON(const ObjectReader& reader);
    Json toJSON() const;
};

struct NetworkStatus {
    std::optional<std::string> ipv4Gateway{};
    std::optional<std::string> ipv4Subnet{};
    std::optional<std::string> ipv6Subnet{};

    static NetworkStatus fromJSON(const ObjectReader& reader);
    Json toJSON() const;
};

struct Network {
    std::string id{};
    NetworkConfiguration configuration{};
    std::optional<NetworkStatus> status{};

    static Network fromJSON(const ObjectReader& reader);
    // Leaves out the status when there is none.
    Json toJSON() const;
};

} // namespace pallinor
