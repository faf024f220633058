/*
 * Fills one statistics sample from a JSON object, reading each counter as a 64-bit integer under a
 * key of the same name. Every read is a required one, so no field falls back to its zero default
 * when its key is missing.
 */
#include "app/model/ContainerStatsPayload.h"

namespace pallinor {

ContainerStatsPayload ContainerStatsPayload::fromJSON(const ObjectReader& reader) {
    ContainerStatsPayload payload;
    payload.blockReadBytes = reader.required<std::int64_t>("blockReadBytes");
    payload.blockWriteBytes = reader.required<std::int64_t>("blockWriteBytes");
    payload.cpuUsageUsec = reader.required<std::int64_t>("cpuUsageUsec");
    // The one key whose name differs from its field.
    payload.containerID = reader.required<std::string>("id");
    payload.memoryLimitBytes = reader.required<std::int64_t>("memoryLimitBytes");
    payload.memoryUsageBytes = reader.required<std::int64_t>("memoryUsageBytes");
    payload.networkRxBytes = reader.required<std::int64_t>("networkRxBytes");
    payload.networkTxBytes = reader.required<std::int64_t>("networkTxBytes");
    payload.numProcesses = reader.required<std::int64_t>("numProcesses");
    return payload;
}

} // namespace pallinor
