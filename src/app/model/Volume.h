// Volume, VolumeConfiguration: one element of `container volume ls --format json`, values kept as printed.
// Strict as every command-line record (see Network.h), except that a missing or null "labels" or "options"
// gives an empty map. Plain values; DecodingError names the key at fault.
//   const auto volumes = decodeJson<std::vector<Volume>>(result.stdout);
//   volumes[0].configuration.sizeInBytes;   // std::optional<std::int64_t>
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace pallinor {

struct VolumeConfiguration {
    std::map<std::string, std::string> labels{};
    std::string driver{};
    std::string name{};
    std::map<std::string, std::string> options{};
    std::optional<std::string> source{};
    std::optional<std::int64_t> sizeInBytes{};

    static VolumeConfiguration fromJSON(const ObjectReader& reader);
    // Always writes "labels" and "options", empty maps as empty objects.
    Json toJSON() const;
};

struct Volume {
    std::string id{};
    VolumeConfiguration configuration{};

    static Volume fromJSON(const ObjectReader& reader);
    Json toJSON() const;
};

} // namespace pallinor
