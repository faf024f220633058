/*
 * Reads and writes the MachineResources record key by key. Writing puts schemaVersion in even when
 * reading filled it in, so "{}" decodes and then encodes as an object with schemaVersion 1.
 */
#include "Services/MachineAPIService/Client/MachineResources.h"

#include "app/base/JsonWriter.h"

namespace MachineAPIClient {

MachineResources MachineResources::fromJSON(const pallinor::ObjectReader& reader) {
    return MachineResources{.schemaVersion = reader.optional<std::int64_t>("schemaVersion").value_or(1),
                            .shell = reader.optional<std::string>("shell"),
                            .setupScript = reader.optional<std::string>("setupScript")};
}

pallinor::Json MachineResources::toJSON() const {
    return pallinor::ObjectWriter()
        .set("schemaVersion", schemaVersion)
        .setOptional("shell", shell)
        .setOptional("setupScript", setupScript)
        .take();
}

} // namespace MachineAPIClient
