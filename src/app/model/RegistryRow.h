// RegistryRow: one registry login of either runtime; unlike the other rows its creator is always present. A plain value
// of display texts made by the runtime's producer; equality and hashing cover every field, identity is `id`. Pure and
// thread-safe.
//   RegistryRow{.id = "docker:index", .host = "docker.io", .creatorCommand = ObjectCreatorCommand::docker};
#pragma once

#include "app/base/HashCombine.h"
#include "app/model/ObjectCreatorCommand.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace pallinor {

struct RegistryRow {
    std::string id{}; // made by the producer, unique within its list
    std::string host{};
    std::string source{}; // where the entry was read from
    std::string authSummary{};
    std::string rawJSON{};
    ObjectCreatorCommand creatorCommand = ObjectCreatorCommand::container;

    bool operator==(const RegistryRow&) const = default;
};

} // namespace pallinor

template<>
struct std::hash<pallinor::RegistryRow> {
    std::size_t operator()(const pallinor::RegistryRow& row) const noexcept {
        return pallinor::hashValues(row.id, row.host, row.source, row.authSummary, row.rawJSON, row.creatorCommand);
    }
};
