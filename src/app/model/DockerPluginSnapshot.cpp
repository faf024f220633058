/*
 * Gives each plug-in type two texts, a lower-case identity and the engine's own key, and orders a
 * snapshot's name lists once, when it is made. The identity is read back by searching the table of
 * types with rawValue, so both directions share one spelling.
 */
#include "app/model/DockerPluginSnapshot.h"

#include <algorithm>
#include <utility>

namespace pallinor {

std::string_view rawValue(DockerPluginType type) {
    switch (type) {
    case DockerPluginType::network:
        return "network";
    case DockerPluginType::volume:
        return "volume";
    case DockerPluginType::log:
        return "log";
    }
    // Reached only by a value outside the three enumerators, such as one cast from an integer.
    return "network";
}

std::optional<DockerPluginType> dockerPluginTypeFromRawValue(std::string_view text) {
    for (DockerPluginType type : allDockerPluginTypes) {
        if (rawValue(type) == text) {
            return type;
        }
    }
    return std::nullopt;
}

std::string_view engineTypeName(DockerPluginType type) {
    switch (type) {
    case DockerPluginType::network:
        return "Network";
    case DockerPluginType::volume:
        return "Volume";
    case DockerPluginType::log:
        return "Log";
    }
    return "Network";
}

DockerPluginSnapshot::DockerPluginSnapshot(ValuesByType valuesByType)
    : valuesByType_(std::move(valuesByType)) {
    // Byte order of UTF-8 is code-point order.
    for (auto& [type, names] : valuesByType_) {
        std::sort(names.begin(), names.end());
    }
}

} // namespace pallinor
