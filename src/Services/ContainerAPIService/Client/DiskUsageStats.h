// DiskUsageStats, ResourceUsage: how much disk the container system's images, containers and volumes take and
// how much of it could be freed, as the API server reports it. JSON keys are the field names, every one required
// and always written. Plain values.
//   DiskUsageStats stats = ClientDiskUsage::get();
//   stats.images.reclaimable;
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <cstdint>

namespace ContainerAPIClient {

struct ResourceUsage {
    std::int64_t total = 0;
    std::int64_t active = 0;
    std::uint64_t sizeInBytes = 0;
    std::uint64_t reclaimable = 0;

    static ResourceUsage fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

struct DiskUsageStats {
    ResourceUsage images{};
    ResourceUsage containers{};
    ResourceUsage volumes{};

    static DiskUsageStats fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

} // namespace ContainerAPIClient
