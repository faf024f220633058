// ContainerStatsSnapshot: one statistics sample of one container of either runtime, as the statistics
// charts keep them (the newest 300 per container). A plain value: every sample has its own random `id`, so
// two samples made separately are never equal even with the same counters; hashing covers every field.
//   ContainerStatsSnapshot sample{.id = UUID::random(), .timestamp = fetchedAt, .containerID = "web"};
#pragma once

#include "app/base/Date.h"
#include "app/base/UUID.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace pallinor {

struct ContainerStatsSnapshot {
    UUID id{};
    Date timestamp{}; // the same for every sample of one fetch
    std::string containerID{};
    // Running totals, except the memory values and the process count.
    std::int64_t blockReadBytes = 0;
    std::int64_t blockWriteBytes = 0;
    std::int64_t cpuUsageUsec = 0;
    std::int64_t memoryLimitBytes = 0;
    std::int64_t memoryUsageBytes = 0;
    std::int64_t networkRxBytes = 0;
    std::int64_t networkTxBytes = 0;
    std::int64_t numProcesses = 0;

    bool operator==(const ContainerStatsSnapshot&) const = default;
};

} // namespace pallinor

template<>
struct std::hash<pallinor::ContainerStatsSnapshot> {
    std::size_t operator()(const pallinor::ContainerStatsSnapshot& sample) const noexcept;
};
