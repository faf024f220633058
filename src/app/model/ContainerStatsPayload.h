// ContainerStatsPayload: one element of `container stats --format json`, one sample of one container's
// counters. Read-only JSON, every key required and strict (see Network.h); the container's identifier is
// under "id". DecodingError names the key at fault. A plain value.
//   const auto samples = decodeJson<std::vector<ContainerStatsPayload>>(result.stdout);
//   samples[0].cpuUsageUsec;
#pragma once

#include "app/base/JsonReader.h"

#include <cstdint>
#include <string>

namespace pallinor {

struct ContainerStatsPayload {
    std::int64_t blockReadBytes = 0;
    std::int64_t blockWriteBytes = 0;
    std::int64_t cpuUsageUsec = 0;
    std::string containerID{};
    std::int64_t memoryLimitBytes = 0;
    std::int64_t memoryUsageBytes = 0;
    std::int64_t networkRxBytes = 0;
    std::int64_t networkTxBytes = 0;
    std::int64_t numProcesses = 0;

    static ContainerStatsPayload fromJSON(const ObjectReader& reader);
};

} // namespace pallinor
