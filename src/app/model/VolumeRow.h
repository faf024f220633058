// VolumeRow: one volume of either runtime as the volume lists show it. A plain value of display texts made by the
// runtime's producer; equality and hashing cover every field, identity is `id`. Pure and thread-safe.
//   VolumeRow{.id = "data", .name = "data", .driver = "local", .size = "1 GB", .labelsDisplay = "a=b"};
#pragma once

#include "app/base/HashCombine.h"
#include "app/model/ObjectCreatorCommand.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace pallinor {

struct VolumeRow {
    std::string id{};
    std::string name{};
    std::string driver{};
    std::string size{};
    std::string labelsDisplay{}; // every label in one text
    std::optional<ObjectCreatorCommand> creatorCommand{};

    bool operator==(const VolumeRow&) const = default;
};

} // namespace pallinor

template<>
struct std::hash<pallinor::VolumeRow> {
    std::size_t operator()(const pallinor::VolumeRow& row) const noexcept {
        return pallinor::hashValues(row.id, row.name, row.driver, row.size, row.labelsDisplay, row.creatorCommand);
    }
};
