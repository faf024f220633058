// ContainerBackendMode: which implementation of ContainerBackend serves the container runtime: the command line
// ("externalBinary", the default) or the installed services ("api"). Stored as its raw value under the
// user-defaults key "containerBackendMode"; the older key "containerListingBackend" is read when that is
// absent, and any other text gives externalBinary. Pure values; the load and save calls are as thread-safe as
// the store.
//   const ContainerBackendMode mode = loadContainerBackendMode(defaults);
//   std::unique_ptr<ContainerBackend> backend = makeContainerBackend(mode);
#pragma once

#include "app/settings/UserDefaults.h"

#include <array>
#include <optional>
#include <string_view>

namespace pallinor {

enum class ContainerBackendMode { externalBinary, api };

inline constexpr std::array<ContainerBackendMode, 2> allContainerBackendModes{ContainerBackendMode::externalBinary,
                                                                              ContainerBackendMode::api};
inline constexpr std::string_view containerBackendModeKey = "containerBackendMode";
inline constexpr std::string_view legacyContainerBackendModeKey = "containerListingBackend";

// The raw value, which is also the mode's id.
std::string_view rawValue(ContainerBackendMode mode);
std::optional<ContainerBackendMode> containerBackendModeFromRawValue(std::string_view text);

ContainerBackendMode loadContainerBackendMode(const UserDefaults& defaults);
// Writes the current key only.
void saveContainerBackendMode(UserDefaults& defaults, ContainerBackendMode mode);

} // namespace pallinor

template<>
struct std::hash<pallinor::ContainerBackendMode> {
    std::size_t operator()(pallinor::ContainerBackendMode mode) const noexcept {
        return std::hash<std::string_view>()(pallinor::rawValue(mode));
    }
};
