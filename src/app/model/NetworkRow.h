// NetworkRow: one network of either runtime as the network lists show it. A plain value of display texts made by the
// runtime's producer; equality and hashing cover every field, identity is `id`. Pure and thread-safe.
//   NetworkRow{.id = "default", .name = "default", .mode = "nat", .creatorCommand = ObjectCreatorCommand::container};
#pragma once

#include "app/base/HashCombine.h"
#include "app/model/ObjectCreatorCommand.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace pallinor {

struct NetworkRow {
    std::string id{};
    std::string name{};
    std::string mode{}; // the mode, or for Docker the driver
    std::string ipv4Subnet{};
    std::string ipv4Gateway{};
    std::string ipv6Subnet{};
    std::optional<ObjectCreatorCommand> creatorCommand{};

    bool operator==(const NetworkRow&) const = default;
};

} // namespace pallinor

template<>
struct std::hash<pallinor::NetworkRow> {
    std::size_t operator()(const pallinor::NetworkRow& row) const noexcept {
        return pallinor::hashValues(row.id, row.name, row.mode, row.ipv4Subnet, row.ipv4Gateway, row.ipv6Subnet,
                                    row.creatorCommand);
    }
};
