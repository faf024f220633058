/*
 * Decodes one statistics reply and reduces it to a single sample. The nested fromJSON functions
 * each read one object of the reply, the outer one joins them, and snapshot then totals the block
 * and network counters and converts the units. Byte and time counters are decoded as unsigned and
 * capped on their way into the sample's signed fields.
 */
#include "app/docker/DockerStatsPayload.h"

#include "app/base/UUID.h"
#include "app/base/UnicodeText.h"

#include <algorithm>
#include <limits>

namespace pallinor {
namespace {

constexpr std::uint64_t largestSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// The cap has to come before the cast: 2^63 cast directly would turn negative, while here it
// becomes 2^63 - 1.
std::int64_t clamped(std::uint64_t value) {
    return static_cast<std::int64_t>(std::min(value, largestSigned));
}

// Sums that would pass the signed range stay at its largest value.
std::int64_t saturatingAdd(std::int64_t sum, std::uint64_t value) {
    const std::int64_t term = clamped(value);
    // Comparing with the maximum less the term tests for overflow without causing it: with a sum 5
    // below the maximum, a term of 5 still fits and one of 6 gives the maximum.
    return sum > std::numeric_limits<std::int64_t>::max() - term ? std::numeric_limits<std::int64_t>::max()
                                                                 : sum + term;
}

} // namespace

DockerStatsPayload::BlockIOEntry DockerStatsPayload::BlockIOEntry::fromJSON(const ObjectReader& reader) {
    return {reader.required<std::string>("op"), reader.required<std::uint64_t>("value")};
}

DockerStatsPayload::BlockIOStats DockerStatsPayload::BlockIOStats::fromJSON(const ObjectReader& reader) {
    return {reader.optional<std::vector<BlockIOEntry>>("io_service_bytes_recursive")};
}

std::int64_t DockerStatsPayload::BlockIOStats::bytes(std::string_view operation) const {
    std::int64_t sum = 0;
    // A reply without the list counts as zero bytes, not as a failure.
    if (!serviceBytesRecursive) {
        return sum;
    }
    const std::string wanted = lowercased(operation);
    for (const BlockIOEntry& entry : *serviceBytesRecursive) {
        if (lowercased(entry.operation) == wanted) {
            sum = saturatingAdd(sum, entry.value);
        }
    }
    return sum;
}

DockerStatsPayload::MemoryStats DockerStatsPayload::MemoryStats::fromJSON(const ObjectReader& reader) {
    return {reader.optional<std::uint64_t>("usage"), reader.optional<std::uint64_t>("limit")};
}

DockerStatsPayload::NetworkStats DockerStatsPayload::NetworkStats::fromJSON(const ObjectReader& reader) {
    return {reader.required<std::uint64_t>("rx_bytes"), reader.required<std::uint64_t>("tx_bytes")};
}

DockerStatsPayload DockerStatsPayload::fromJSON(const ObjectReader& reader) {
    DockerStatsPayload payload;
    payload.id = reader.required<std::string>("id");
    payload.blockIO = reader.required<BlockIOStats>("blkio_stats");
    payload.cpuTotalUsage = reader.object("cpu_stats").object("cpu_usage").required<std::uint64_t>("total_usage");
    payload.memory = reader.required<MemoryStats>("memory_stats");
    payload.networks = reader.optional<std::map<std::string, NetworkStats>>("networks");
    // Either the object or its count may be absent; snapshot then reports 0 processes.
    if (const std::optional<ObjectReader> pids = reader.optional<ObjectReader>("pids_stats")) {
        payload.currentProcesses = pids->optional<std::int64_t>("current");
    }
    return payload;
}

ContainerStatsSnapshot DockerStatsPayload::snapshot(Date at) const {
    ContainerStatsSnapshot sample;
    sample.id = UUID::random();
    sample.timestamp = at;
    sample.containerID = id;
    sample.blockReadBytes = blockIO.bytes("Read");
    sample.blockWriteBytes = blockIO.bytes("Write");
    // Nanoseconds become microseconds, rounded down: 1999 gives 1.
    sample.cpuUsageUsec = clamped(cpuTotalUsage / 1000);
    // An absent limit or usage is reported as 0, so a 0 in the sample does not prove that the
    // engine measured it.
    sample.memoryLimitBytes = clamped(memory.limit.value_or(0));
    sample.memoryUsageBytes = clamped(memory.usage.value_or(0));
    // One total covers all interfaces: 100 bytes received on one and 50 on another give 150.
    // Without networks the sample's totals keep their initial values.
    if (networks) {
        for (const auto& [name, stats] : *networks) {
            sample.networkRxBytes = saturatingAdd(sample.networkRxBytes, stats.rxBytes);
            sample.networkTxBytes = saturatingAdd(sample.networkTxBytes, stats.txBytes);
        }
    }
    sample.numProcesses = currentProcesses.value_or(0);
    return sample;
}

} // namespace pallinor
