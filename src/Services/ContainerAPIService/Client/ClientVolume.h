// ClientVolume: the typed client of the API server's volume operations. Every call opens a connection of its own
// for one request, waits for the reply however long it takes (a stop has no effect without a time-out) and
// closes it, so calls never wait for each other. A reply without its volume is a VolumeError; everything else
// (the service's error replies, JSON faults, a service that is not running) passes on unchanged.
//   ClientVolume::create("data", "local", {}, {});
//   for (const auto& volume : ClientVolume::list()) ...
#pragma once

#include "ContainerResource/Volume/VolumeConfiguration.h"

#include <cstdint>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

namespace ContainerAPIClient {

struct ClientVolume {
    using TextMap = std::map<std::string, std::string>;

    // The volume as the service stored it; VolumeError storageError "invalid response from server" without one.
    static ContainerResource::VolumeConfiguration create(const std::string& name, const std::string& driver,
                                                         const TextMap& driverOpts, const TextMap& labels,
                                                         std::stop_token stop = {});
    // The service's "delete".
    static void remove(const std::string& name, std::stop_token stop = {});
    static std::vector<ContainerResource::VolumeConfiguration> list(std::stop_token stop = {});
    // VolumeError volumeNotFound naming the volume when the reply holds none.
    static ContainerResource::VolumeConfiguration inspect(const std::string& name, std::stop_token stop = {});
    // 0 when the reply holds no size.
    static std::uint64_t volumeDiskUsage(const std::string& name, std::stop_token stop = {});
};

} // namespace ContainerAPIClient
