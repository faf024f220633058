/*
 * Turns container reports into JSON and back. Both records rely on the RuntimeStatus overloads of
 * fromJSON and toJSON for their state, and these meet in text(), so reading and writing share one
 * spelling. The date coding given to toJSON() is handed on to the configuration and the start
 * date, while state and attachments are written without it.
 */
#include "ContainerResource/Container/ContainerSnapshot.h"

#include "app/base/JsonWriter.h"

namespace ContainerResource {

using pallinor::ObjectReader;
using pallinor::ObjectWriter;

// Compares against text() of each entry in allRuntimeStatuses, so a new state becomes readable
// only once it is in that array and in text(). Letter case counts: "Running" gives nullopt.
std::optional<RuntimeStatus> runtimeStatusFromText(std::string_view value) {
    for (const RuntimeStatus status : allRuntimeStatuses) {
        if (text(status) == value) {
            return status;
        }
    }
    return std::nullopt;
}

std::string_view text(RuntimeStatus status) {
    switch (status) {
    case RuntimeStatus::stopped:
        return "stopped";
    case RuntimeStatus::running:
        return "running";
    case RuntimeStatus::stopping:
        return "stopping";
    // Leaves the switch for the shared return, which also covers a value outside the enumerators.
    case RuntimeStatus::unknown:
        break;
    }
    return "unknown";
}

void fromJSON(const pallinor::ValueReader& value, RuntimeStatus& status) {
    const std::string& name = value.read<std::string>();
    const auto found = runtimeStatusFromText(name);
    // An unlisted word is an error and is not mapped to RuntimeStatus::unknown; only the word
    // "unknown" reads as that. The dereference below depends on fail() not returning.
    if (!found) {
        value.fail(pallinor::DecodingError::Kind::dataCorrupted, "unknown runtime status: " + name);
    }
    status = *found;
}

pallinor::Json toJSON(RuntimeStatus status) {
    return std::string(text(status));
}

ContainerSnapshot ContainerSnapshot::fromJSON(const ObjectReader& reader) {
    return ContainerSnapshot{.configuration = reader.required<ContainerConfiguration>("configuration"),
                             .status = reader.required<RuntimeStatus>("status"),
                             .networks = reader.required<std::vector<Attachment>>("networks"),
                             .startedDate = readOptionalDate(reader, "startedDate")};
}

pallinor::Json ContainerSnapshot::toJSON(DateCoding coding) const {
    return ObjectWriter()
        .set("configuration", configuration.toJSON(coding))
        .set("status", status)
        .set("networks", networks)
        .setOptional("startedDate", optionalDateJSON(startedDate, coding))
        .take();
}

// The state is keyed "state" here but "status" in a ContainerSnapshot, so neither reader accepts
// the other's JSON.
ContainerStatus ContainerStatus::fromJSON(const ObjectReader& reader) {
    return ContainerStatus{.state = reader.required<RuntimeStatus>("state"),
                           .networks = reader.required<std::vector<Attachment>>("networks"),
                           .startedDate = readOptionalDate(reader, "startedDate")};
}

pallinor::Json ContainerStatus::toJSON(DateCoding coding) const {
    return ObjectWriter()
        .set("state", state)
        .set("networks", networks)
        .setOptional("startedDate", optionalDateJSON(startedDate, coding))
        .take();
}

} // namespace ContainerResource
