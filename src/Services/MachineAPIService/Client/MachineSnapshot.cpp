/*
 * Decodes and encodes the MachineSnapshot record. Most values go through the ObjectReader
 * directly, while the boot settings pass through the persistence layer's record decoder and the
 * dates through the shared date helpers, so each nested format keeps its rules in one place.
 */
#include "Services/MachineAPIService/Client/MachineSnapshot.h"

#include "ContainerPersistence/JsonRecordDecoder.h"
#include "ContainerResource/Common/DateCoding.h"

#include "app/base/JsonWriter.h"

namespace MachineAPIClient {
MachineSnapshot MachineSnapshot::fromJSON(const pallinor::ObjectReader& reader) {
    // The required keys first, in this order: the first fault found is the one reported.
    auto configuration = reader.required<MachineConfiguration>("configuration");
    const auto status = reader.required<ContainerResource::RuntimeStatus>("status");
    // Taken as an undecoded value, since readJsonRecord and not the reader turns it into a
    // MachineConfig; required() still reports a missing key here.
    const auto bootConfigValue = reader.required<pallinor::ValueReader>("bootConfig");
    auto bootConfig = ContainerPersistence::readJsonRecord<ContainerPersistence::MachineConfig>(bootConfigValue.json());
    // Braced initialisers run in the order written, so the optional keys are read, and their
    // faults reported, from startedDate down to initialized.
    return MachineSnapshot{.configuration = std::move(configuration),
                           .status = status,
                           .bootConfig = std::move(bootConfig),
                           .startedDate = ContainerResource::readOptionalDate(reader, "startedDate"),
                           .createdDate = ContainerResource::readOptionalDate(reader, "createdDate"),
                           .containerId = reader.optional<std::string>("containerId"),
                           .ipAddress = reader.optional<std::string>("ipAddress"),
                           .diskSize = reader.optional<std::uint64_t>("diskSize"),
                           .initialized = reader.optional<bool>("initialized").value_or(false)};
}

// Writes "initialized" even when false, although fromJSON can do without it.
pallinor::Json MachineSnapshot::toJSON() const {
    return pallinor::ObjectWriter()
        .set("configuration", configuration)
        .set("status", status)
        .setOptional("startedDate", ContainerResource::optionalDateJSON(startedDate))
        .setOptional("createdDate", ContainerResource::optionalDateJSON(createdDate))
        .setOptional("containerId", containerId)
        .set("bootConfig", bootConfig)
        .setOptional("ipAddress", ipAddress)
        .setOptional("diskSize", diskSize)
        .set("initialized", initialized)
        .take();
}

} // namespace MachineAPIClient
