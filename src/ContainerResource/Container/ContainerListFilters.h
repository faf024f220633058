// ContainerListFilters: the query of a container list request: identifiers, a runtime state and, per label key,
// a regular expression for the label's value. withoutMachines() adds the filter that keeps the machines'
// containers out. ContainerStats: one container's statistics sample, each counter absent when not measured.
// Plain values.
//   client.list(ContainerListFilters::all().withoutMachines());
#pragma once

#include "ContainerResource/Container/ContainerSnapshot.h"

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ContainerResource {

struct ContainerListFilters {
    std::vector<std::string> ids{};
    std::optional<RuntimeStatus> status{};
    std::map<std::string, std::string> labels{};

    static ContainerListFilters all() { return {}; }
    // "^(?!" value "$)": every text but exactly the value; the value is not escaped.
    static std::string exclude(const std::string& value);
    ContainerListFilters withoutMachines() const;

    static ContainerListFilters fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

struct ContainerStats {
    std::string id{};
    std::optional<std::uint64_t> memoryUsageBytes{};
    std::optional<std::uint64_t> memoryLimitBytes{};
    std::optional<std::uint64_t> cpuUsageUsec{};
    std::optional<std::uint64_t> networkRxBytes{};
    std::optional<std::uint64_t> networkTxBytes{};
    std::optional<std::uint64_t> blockReadBytes{};
    std::optional<std::uint64_t> blockWriteBytes{};
    std::optional<std::uint64_t> numProcesses{};

    static ContainerStats fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

} // namespace ContainerResource
