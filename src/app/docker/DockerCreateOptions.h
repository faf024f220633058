// DockerCreateOptions: the network and volume create requests as the Docker create sheets fill them, and the
// engine request bodies made from them. "key=value" lists become JSON maps (items with an empty key or value
// dropped, the last item of a key winning, nothing trimmed). Pure; never fail.
//   Json body = makeNetworkCreateBody({.name = "appnet", .subnets = {"10.1.0.0/24"}});
#pragma once

#include "app/base/Json.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pallinor {

struct DockerNetworkCreateOptions {
    std::string name;
    bool attachable = false;
    std::vector<std::string> auxiliaryAddresses; // "host=address"
    std::optional<std::string> configFrom;
    bool configOnly = false;
    std::string driver;
    std::vector<std::string> gateways; // by position, one per IPAM configuration entry
    bool ingress = false;
    bool isInternal = false;
    std::vector<std::string> ipRanges;
    std::string ipamDriver;
    std::vector<std::string> ipamOptions;
    bool ipv4 = true;
    bool ipv6 = false;
    std::vector<std::string> labels;
    std::vector<std::string> driverOptions;
    std::optional<std::string> scope;
    std::vector<std::string> subnets;
};

struct DockerVolumeCreateOptions {
    std::string name;
    std::string driver;
    std::vector<std::string> labels;
    std::vector<std::string> driverOptions;
};

// "a=b=c" gives a to "b=c"; "=a=b" gives a to b; "k=", "=v", "k" and "" give nothing.
std::map<std::string, std::string> parseKeyValues(const std::vector<std::string>& items);

// Also sends "CheckDuplicate": true, so the engine refuses a second network of an existing name (409).
Json makeNetworkCreateBody(const DockerNetworkCreateOptions& options);
Json makeVolumeCreateBody(const DockerVolumeCreateOptions& options);

} // namespace pallinor
