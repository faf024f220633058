/*
 * Maps disk usage figures to and from JSON, with one nested object per resource kind. Each
 * direction spells out its keys separately, so a new or renamed field must change in both fromJSON
 * and toJSON to survive a round trip.
 */
#include "Services/ContainerAPIService/Client/DiskUsageStats.h"

#include "app/base/JsonWriter.h"

namespace ContainerAPIClient {

ResourceUsage ResourceUsage::fromJSON(const pallinor::ObjectReader& reader) {
    // Designated initializers must follow the declaration order of the struct; a field left out
    // here would silently keep its default of 0.
    return {.total = reader.required<std::int64_t>("total"),
            .active = reader.required<std::int64_t>("active"),
            .sizeInBytes = reader.required<std::uint64_t>("sizeInBytes"),
            .reclaimable = reader.required<std::uint64_t>("reclaimable")};
}

pallinor::Json ResourceUsage::toJSON() const {
    return pallinor::ObjectWriter()
        .set("total", total)
        .set("active", active)
        .set("sizeInBytes", sizeInBytes)
        .set("reclaimable", reclaimable)
        .take();
}

DiskUsageStats DiskUsageStats::fromJSON(const pallinor::ObjectReader& reader) {
    return {.images = reader.required<ResourceUsage>("images"),
            .containers = reader.required<ResourceUsage>("containers"),
            .volumes = reader.required<ResourceUsage>("volumes")};
}

pallinor::Json DiskUsageStats::toJSON() const {
    return pallinor::ObjectWriter().set("images", images).set("containers", containers).set("volumes", volumes).take();
}

} // namespace ContainerAPIClient
