/*
 * Converts volume records between JSON and plain structs. Reading goes from the outer record into
 * its nested configuration, and writing nests them the same way under the same keys, so both
 * directions must change together.
 */
#include "app/model/Volume.h"

#include "app/base/JsonWriter.h"

namespace pallinor {

using StringMap = std::map<std::string, std::string>;

VolumeConfiguration VolumeConfiguration::fromJSON(const ObjectReader& reader) {
    // A failed read throws out of the function, so no half-filled configuration is returned. Keys
    // are read in this order: a record lacking both "driver" and "name" fails on "driver".
    VolumeConfiguration configuration;
    configuration.labels = reader.optional<StringMap>("labels").value_or(StringMap());
    configuration.driver = reader.required<std::string>("driver");
    configuration.name = reader.required<std::string>("name");
    configuration.options = reader.optional<StringMap>("options").value_or(StringMap());
    configuration.source = reader.optional<std::string>("source");
    // Stays absent rather than becoming 0, so an unknown size differs from an empty volume.
    configuration.sizeInBytes = reader.optional<std::int64_t>("sizeInBytes");
    return configuration;
}

Json VolumeConfiguration::toJSON() const {
    return ObjectWriter()
        .set("labels", labels)
        .set("driver", driver)
        .set("name", name)
        .set("options", options)
        .setOptional("source", source)
        .setOptional("sizeInBytes", sizeInBytes)
        .take();
}

Volume Volume::fromJSON(const ObjectReader& reader) {
    Volume volume;
    volume.id = reader.required<std::string>("id");
    volume.configuration = reader.required<VolumeConfiguration>("configuration");
    return volume;
}

Json Volume::toJSON() const {
    return ObjectWriter().set("id", id).set("configuration", configuration).take();
}

} // namespace pallinor
