// MachineRow: one machine of the container system as the machines page shows it. A plain value of display texts made by
// the runtime's producer; equality and hashing cover every field, identity is `id`. Pure and thread-safe.
//   MachineRow{.id = "dev", .status = "running", .cpus = "4", .isDefault = true};
#pragma once

#include "app/base/HashCombine.h"
#include "app/model/ObjectCreatorCommand.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace pallinor {

struct MachineRow {
    std::string id{};
    std::string status{};
    std::string cpus{};
    std::string memory{};
    std::string diskSize{};
    std::string createdDate{};
    std::string ipAddress{};
    bool isDefault = false;
    std::optional<ObjectCreatorCommand> creatorCommand{};

    bool operator==(const MachineRow&) const = default;
};

} // namespace pallinor

template<>
struct std::hash<pallinor::MachineRow> {
    std::size_t operator()(const pallinor::MachineRow& row) const noexcept {
        return pallinor::hashValues(row.id, row.status, row.cpus, row.memory, row.diskSize, row.createdDate,
                                    row.ipAddress, row.isDefault, row.creatorCommand);
    }
};
