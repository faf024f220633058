/*
 * Keeps one handler's metadata. Both setters change the map first and call metadataChanged() last,
 * so an override that reads metadata() sees the new state.
 */
#include "ContainerLog/LogHandler.h"

namespace ContainerLog {

void LogHandler::setMetadata(LogMetadata metadata) {
    metadata_ = std::move(metadata);
    metadataChanged();
}

std::optional<MetadataValue> LogHandler::metadataValue(const std::string& key) const {
    const auto found = metadata_.find(key);
    if (found == metadata_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void LogHandler::setMetadataValue(const std::string& key, std::optional<MetadataValue> value) {
    // Erasing an absent key changes nothing, yet the hook below still runs.
    if (value) {
        metadata_.insert_or_assign(key, std::move(*value));
    } else {
        metadata_.erase(key);
    }
    metadataChanged();
}

} // namespace ContainerLog
