/*
 * Converts the backend mode to and from its stored text and keeps it in the user defaults. Parsing
 * compares against rawValue for each listed mode, so the two directions cannot drift apart.
 */
#include "app/container/ContainerBackendMode.h"

#include <string>

namespace pallinor {

std::string_view rawValue(ContainerBackendMode mode) {
    return mode == ContainerBackendMode::api ? "api" : "externalBinary";
}

std::optional<ContainerBackendMode> containerBackendModeFromRawValue(std::string_view text) {
    // A new mode is recognised only once it is in this array and has its own text in rawValue.
    for (ContainerBackendMode mode : allContainerBackendModes) {
        if (rawValue(mode) == text) {
            return mode;
        }
    }
    return std::nullopt;
}

ContainerBackendMode loadContainerBackendMode(const UserDefaults& defaults) {
    std::optional<std::string> stored = defaults.getString(std::string(containerBackendModeKey));
    if (!stored) {
        // The older key counts only when the current one is absent: an unknown text under the
        // current key gives externalBinary even if the older key holds "api".
        stored = defaults.getString(std::string(legacyContainerBackendModeKey));
    }
    return containerBackendModeFromRawValue(stored.value_or("")).value_or(ContainerBackendMode::externalBinary);
}

void saveContainerBackendMode(UserDefaults& defaults, ContainerBackendMode mode) {
    defaults.setString(std::string(containerBackendModeKey), std::string(rawValue(mode)));
}

} // namespace pallinor
