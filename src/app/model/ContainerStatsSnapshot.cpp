/*
 * Hashes a statistics sample over the fields that equality compares, with the timestamp taken as
 * its seconds. The random id is included, so samples with identical counters normally hash
 * differently.
 */
#include "app/model/ContainerStatsSnapshot.h"

#include "app/base/HashCombine.h"

std::size_t
std::hash<pallinor::ContainerStatsSnapshot>::operator()(const pallinor::ContainerStatsSnapshot& sample) const noexcept {
    return pallinor::hashValues(sample.id, sample.timestamp.timeIntervalSinceReferenceDate(), sample.containerID,
                                sample.blockReadBytes, sample.blockWriteBytes, sample.cpuUsageUsec,
                                sample.memoryLimitBytes, sample.memoryUsageBytes, sample.networkRxBytes,
                                sample.networkTxBytes, sample.numProcesses);
}
