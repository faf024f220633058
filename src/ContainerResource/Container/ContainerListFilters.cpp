/*
 * Carries a list request's filters and a container's statistics through JSON, and builds the label
 * patterns that shut a value out. The filters are data here: no container is matched in this code,
 * so a pattern is plain text until the receiver of the query applies it. Filter collections must
 * be present when read, while a missing counter is accepted and stays missing.
 */
#include "ContainerResource/Container/ContainerListFilters.h"

#include "ContainerResource/Common/ResourceLabels.h"

#include "app/base/JsonWriter.h"

namespace ContainerResource {

using pallinor::ObjectReader;
using pallinor::ObjectWriter;

std::string ContainerListFilters::exclude(const std::string& value) {
    // The lookahead fails only where the value is followed by the end: for "machine", the text
    // "machine" is refused while "machines" and the empty text pass. The pattern consumes no
    // characters, so it suits a search, not a match that must cover the whole text. Special
    // characters keep their meaning: "a.c" shuts out "abc" too.
    return "^(?!" + value + "$)";
}

ContainerListFilters ContainerListFilters::withoutMachines() const {
    ContainerListFilters copy = *this;
    // Assignment replaces a pattern the caller had set for the plugin key; both conditions cannot
    // hold in one query. Identifiers, status and other labels carry over, and the original stays
    // unchanged.
    copy.labels[ResourceLabelKeys::plugin] = exclude("machine");
    return copy;
}

ContainerListFilters ContainerListFilters::fromJSON(const ObjectReader& reader) {
    return ContainerListFilters{.ids = reader.required<std::vector<std::string>>("ids"),
                                .status = reader.optional<RuntimeStatus>("status"),
                                .labels = reader.required<std::map<std::string, std::string>>("labels")};
}

// Empty collections are written as well, because fromJSON() requires both keys.
pallinor::Json ContainerListFilters::toJSON() const {
    return ObjectWriter().set("ids", ids).setOptional("status", status).set("labels", labels).take();
}

// Only the identifier is required. A missing counter stays nullopt instead of becoming 0, so "not
// measured" and "measured as zero" remain distinct.
ContainerStats ContainerStats::fromJSON(const ObjectReader& reader) {
    return ContainerStats{
        .id = reader.required<std::string>("id"),
        .memoryUsageBytes = reader.optional<std::uint64_t>("memoryUsageBytes"),
        .memoryLimitBytes = reader.optional<std::uint64_t>("memoryLimitBytes"),
        .cpuUsageUsec = reader.optional<std::uint64_t>("cpuUsageUsec"),
        .networkRxBytes = reader.optional<std::uint64_t>("networkRxBytes"),
        .networkTxBytes = reader.optional<std::uint64_t>("networkTxBytes"),
        .blockReadBytes = reader.optional<std::uint64_t>("blockReadBytes"),
        .blockWriteBytes = reader.optional<std::uint64_t>("blockWriteBytes"),
        .numProcesses = reader.optional<std::uint64_t>("numProcesses"),
    };
}

pallinor::Json ContainerStats::toJSON() const {
    return ObjectWriter()
        .set("id", id)
        .setOptional("memoryUsageBytes", memoryUsageBytes)
        .setOptional("memoryLimitBytes", memoryLimitBytes)
        .setOptional("cpuUsageUsec", cpuUsageUsec)
        .setOptional("networkRxBytes", networkRxBytes)
        .setOptional("networkTxBytes", networkTxBytes)
        .setOptional("blockReadBytes", blockReadBytes)
        .setOptional("blockWriteBytes", blockWriteBytes)
        .setOptional("numProcesses", numProcesses)
        .take();
}

} // namespace ContainerResource
