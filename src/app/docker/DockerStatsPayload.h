// DockerStatsPayload: the part of the engine's one-shot statistics reply (GET /containers/<id>/stats?stream=false)
// that a statistics sample needs, decoded strictly: a required key missing or of the wrong type, or a negative or
// fractional count, fails with DecodingError. snapshot() turns it into the shared ContainerStatsSnapshot, with
// counts beyond the signed 64-bit range held at its largest value.
//   ContainerStatsSnapshot sample = decodeJson<DockerStatsPayload>(reply).snapshot(Date::now());
#pragma once

#include "app/base/Date.h"
#include "app/base/JsonReader.h"
#include "app/model/ContainerStatsSnapshot.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

struct DockerStatsPayload {
    struct BlockIOEntry {
        std::string operation;
        std::uint64_t value = 0;
        static BlockIOEntry fromJSON(const ObjectReader& reader);
    };
    struct BlockIOStats {
        std::optional<std::vector<BlockIOEntry>> serviceBytesRecursive;
        // The sum of the entries of one operation, its name compared ignoring case.
        std::int64_t bytes(std::string_view operation) const;
        static BlockIOStats fromJSON(const ObjectReader& reader);
    };
    struct MemoryStats {
        std::optional<std::uint64_t> usage;
        std::optional<std::uint64_t> limit;
        static MemoryStats fromJSON(const ObjectReader& reader);
    };
    struct NetworkStats {
        std::uint64_t rxBytes = 0;
        std::uint64_t txBytes = 0;
        static NetworkStats fromJSON(const ObjectReader& reader);
    };

    std::string id;
    BlockIOStats blockIO;
    std::uint64_t cpuTotalUsage = 0; // nanoseconds
    MemoryStats memory;
    std::optional<std::map<std::string, NetworkStats>> networks;
    std::optional<std::int64_t> currentProcesses;

    ContainerStatsSnapshot snapshot(Date at) const;
    static DockerStatsPayload fromJSON(const ObjectReader& reader);
};

} // namespace pallinor
