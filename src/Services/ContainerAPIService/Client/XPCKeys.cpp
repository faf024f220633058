#include "Services/ContainerAPIService/Client/XPCKeys.h"

#include <array>

namespace ContainerAPIClient {
namespace {

constexpr std::array<std::string_view, 16> names = {
    "progressUpdateEndpoint",      "progressUpdateSetDescription", "progressUpdateSetSubDescription",
    "progressUpdateSetItemsName",  "progressUpdateAddTasks",       "progressUpdateSetTasks",
    "progressUpdateAddTotalTasks", "progressUpdateSetTotalTasks",  "progressUpdateAddItems",
    "progressUpdateSetItems",      "progressUpdateAddTotalItems",  "progressUpdateSetTotalItems",
    "progressUpdateAddSize",       "progressUpdateSetSize",        "progressUpdateAddTotalSize",
    "progressUpdateSetTotalSize",
};

} // namespace

std::string_view keyName(XPCKeys key) {
    return names.at(static_cast<std::size_t>(key));
}

std::optional<XPCKeys> xpcKeyFromName(std::string_view name) {
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (names[index] == name) {
            return static_cast<XPCKeys>(index);
        }
    }
    return std::nullopt;
}

} // namespace ContainerAPIClient
