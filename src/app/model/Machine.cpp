/*
 * Converts one machine record between JSON and its struct. Reading and writing name the same keys,
 * so a key changed in one must change in the other for a record to survive the round trip.
 */
#include "app/model/Machine.h"

#include "app/base/JsonWriter.h"

namespace pallinor {

Machine Machine::fromJSON(const ObjectReader& reader) {
    Machine machine;
    machine.id = reader.required<std::string>("id");
    machine.status = reader.required<std::string>("status");
    machine.memory = reader.optional<std::int64_t>("memory");
    // Required, so a record without the key fails to decode instead of passing as a machine that
    // is not the default.
    machine.isDefault = reader.required<bool>("default");
    machine.cpus = reader.optional<std::int64_t>("cpus");
    machine.diskSize = reader.optional<std::int64_t>("diskSize");
    machine.createdDate = reader.optional<std::string>("createdDate");
    machine.ipAddress = reader.optional<std::string>("ipAddress");
    return machine;
}

Json Machine::toJSON() const {
    return ObjectWriter()
        .set("id", id)
        .set("status", status)
        .setOptional("memory", memory)
        .set("default", isDefault)
        .setOptional("cpus", cpus)
        .setOptional("diskSize", diskSize)
        .setOptional("createdDate", createdDate)
        .setOptional("ipAddress", ipAddress)
        .take();
}

} // namespace pallinor
