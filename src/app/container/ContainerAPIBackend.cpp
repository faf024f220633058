/*
 * Carries out the container operations of the services backend: listing, inspecting, starting,
 * stopping, deleting, pruning and sampling statistics. An operation with several steps shares one
 * client among them, and the listings go through one helper that asks for containers without
 * machines. Helpers at the top turn the service's snapshots into display rows and signed counters.
 * Errors pass to the caller, except that deletions collect them, statistics skip them and the
 * clean-up after a failed start logs its own.
 */
#include "app/container/ContainerAPIBackend.h"

#include "app/base/UnicodeText.h"
#include "app/container/ContainerBackendError.h"
#include "app/container/ContainerRowText.h"
#include "app/container/PrettyJSONString.h"
#include "app/log/Logger.h"

#include "ContainerResource/Container/ContainerListFilters.h"
#include "ContainerResource/Container/ContainerOptions.h"
#include "Services/ContainerAPIService/Client/ContainerClient.h"

#include <limits>

namespace pallinor {

namespace {

using ContainerAPIClient::ContainerClient;
using ContainerResource::ContainerListFilters;
using ContainerResource::ContainerSnapshot;
using ContainerResource::RuntimeStatus;

// Callers pass nullopt when containers of every status are wanted; the exclusion of machines
// applies either way.
std::vector<ContainerSnapshot> listContainers(const ContainerClient& client, std::optional<RuntimeStatus> status) {
    ContainerListFilters filters = ContainerListFilters::all();
    filters.status = status;
    return client.list(filters.withoutMachines());
}

// Blank names are dropped before the separator is chosen, so "default", " " and "db" give
// "default, db" with no empty slot. With no name left, the result is the placeholder for missing
// values, not an empty string.
std::string joinedNetworkNames(const std::vector<ContainerResource::Attachment>& attachments) {
    std::string joined;
    for (const ContainerResource::Attachment& attachment : attachments) {
        const std::string name = trimmingWhitespaceAndNewlines(attachment.network);
        if (!name.empty()) {
            joined += (joined.empty() ? "" : ", ") + name;
        }
    }
    return joined.empty() ? std::string(missingRowText) : joined;
}

ContainerRow containerRow(const ContainerSnapshot& snapshot) {
    return ContainerRow{
        .id = snapshot.configuration.id,
        .image = snapshot.configuration.image.reference,
        .networks = joinedNetworkNames(snapshot.networks),
        .created = displayDateText(snapshot.configuration.creationDate),
        .started = snapshot.startedDate ? displayDateText(*snapshot.startedDate) : std::string(missingRowText),
        .state = std::string(ContainerResource::text(snapshot.status)),
        .rawJSON = prettyJSONString(snapshot),
    };
}

// The snapshot's counters are unsigned: one beyond the signed range is kept as the signed maximum, an absent one
// as 0.
std::int64_t statsCounter(const std::optional<std::uint64_t>& counter) {
    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    // The limit is applied before the cast: 2^63 becomes 9223372036854775807, where a bare cast
    // would turn it negative.
    return static_cast<std::int64_t>(std::min(counter.value_or(0), largest));
}

// Deletes each container in order, going on after a failure; the failures, in order, as one aggregate error.
void deleteEach(const ContainerClient& client, const std::vector<std::string>& ids, bool force) {
    std::vector<std::exception_ptr> failures;
    for (const std::string& id : ids) {
        try {
            client.remove(id, force);
        } catch (...) {
            // Catches everything and keeps the exception itself, so the aggregate can still tell
            // the failures apart by type.
            failures.push_back(std::current_exception());
        }
    }
    if (!failures.empty()) {
        throw ContainerBackendError::aggregate(std::move(failures));
    }
}

} // namespace

// The listing itself is discarded: getting an answer is the check, and the exception of a failed
// request is the negative result.
void ContainerAPIBackend::checkAvailability() {
    listContainers(ContainerClient(), RuntimeStatus::running);
}

std::vector<ContainerRow> ContainerAPIBackend::fetchContainers() {
    std::vector<ContainerRow> rows;
    for (const ContainerSnapshot& snapshot : listContainers(ContainerClient(), std::nullopt)) {
        rows.push_back(containerRow(snapshot));
    }
    return rows;
}

// The exit code is 0 whenever this returns; a failed lookup throws and never shows up as a
// non-zero code.
ExecResult ContainerAPIBackend::inspectContainer(const std::string& id) {
    return ExecResult{.stdout = prettyJSONString(ContainerClient().get(id)), .stderr = "", .exitCode = 0};
}

// Starting a running container does nothing. Otherwise the container is bootstrapped first and its
// process started second; the bootstrap stands outside the try, so its failure is passed on
// without a stop request.
void ContainerAPIBackend::startContainer(const std::string& id) {
    const ContainerClient client;
    const ContainerSnapshot snapshot = client.get(id);
    if (snapshot.status == RuntimeStatus::running) {
        return;
    }
    const auto process = client.bootstrap(snapshot.configuration.id, ContainerClient::Stdio(3), {});
    try {
        process->start();
    } catch (...) {
        // The bootstrapped container would otherwise stay half started; what the user needs is why the start
        // failed, so a failing clean-up is only logged.
        try {
            client.stop(snapshot.configuration.id, ContainerResource::ContainerStopOptions::defaults());
        } catch (...) {
            Logger::shared().log("[ContainerAPIBackend] Stop after a failed start of " + id +
                                 " failed: " + ContainerBackendError::describe(std::current_exception()));
        }
        // The inner handler has ended by now, so this rethrows the start failure and not that of
        // the clean-up.
        throw;
    }
}

void ContainerAPIBackend::stopContainer(const std::string& id) {
    ContainerClient().stop(id, ContainerResource::ContainerStopOptions::defaults());
}

void ContainerAPIBackend::deleteContainers(const std::vector<std::string>& ids) {
    // Returns before a client is made, so an empty selection succeeds even when the service cannot
    // be reached.
    if (ids.empty()) {
        return;
    }
    deleteEach(ContainerClient(), ids, true);
}

// Works from the list as it was at the start. Force is off, unlike in deleteContainers, so a
// container that has started running since then is not removed by force on the strength of an old
// status.
void ContainerAPIBackend::pruneStoppedContainers() {
    const ContainerClient client;
    std::vector<std::string> ids;
    for (const ContainerSnapshot& snapshot : listContainers(client, RuntimeStatus::stopped)) {
        ids.push_back(snapshot.configuration.id);
    }
    deleteEach(client, ids, false);
}

std::vector<ContainerStatsSnapshot> ContainerAPIBackend::fetchStats(Date at) {
    const ContainerClient client;
    std::vector<ContainerStatsSnapshot> samples;
    // The listing is outside the try below: when it fails the whole call throws, whereas a failing
    // sample costs only its own container. The result can thus be shorter than the list, or empty.
    for (const ContainerSnapshot& snapshot : listContainers(client, RuntimeStatus::running)) {
        ContainerResource::ContainerStats stats;
        try {
            stats = client.stats(snapshot.configuration.id);
        } catch (...) {
            continue; // stopped since the list, most likely: the others still count
        }
        // All samples of one call carry the same time `at`, not the moment of their own reply, so
        // they can be matched up as one round.
        samples.push_back(ContainerStatsSnapshot{.id = UUID::random(),
                                                 .timestamp = at,
                                                 .containerID = stats.id,
                                                 .blockReadBytes = statsCounter(stats.blockReadBytes),
                                                 .blockWriteBytes = statsCounter(stats.blockWriteBytes),
                                                 .cpuUsageUsec = statsCounter(stats.cpuUsageUsec),
                                                 .memoryLimitBytes = statsCounter(stats.memoryLimitBytes),
                                                 .memoryUsageBytes = statsCounter(stats.memoryUsageBytes),
                                                 .networkRxBytes = statsCounter(stats.networkRxBytes),
                                                 .networkTxBytes = statsCounter(stats.networkTxBytes),
                                                 .numProcesses = statsCounter(stats.numProcesses)});
    }
    return samples;
}

} // namespace pallinor
