#include "app/docker/DockerContainerSummaryPayload.h"
#include "app/docker/DockerErrorMessage.h"
#include "app/docker/DockerSocket.h"
#include "app/docker/DockerStatsPayload.h"
#include "app/docker/PercentEncoding.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <string>
#include <thread>

namespace pallinor {

namespace {

// Why the engine has no sample of a listed container, or nothing when the reply is not one of these: the container
// was removed (404) or stopped (409) before its sample was asked, or it stopped while it was sampled, when the
// engine ends its reply before the first sample (an empty 200).
std::optional<std::string> containerLeftDuringSampling(const DockerTransportReply& reply) {
    if (reply.status == 404 || reply.status == 409) {
        return dockerErrorMessage(reply.data, reply.status);
    }
    if (reply.status == 200 && reply.data.empty()) {
        return "the engine ended its reply before the first sample";
    }
    return std::nullopt;
}

} // namespace

std::optional<ContainerStatsSnapshot> DockerSocket::fetchContainerStats(const std::string& id, Date at) {
    const std::string path =
        "/v1.40/containers/" + percentEncode(id, PercentEncodingSet::urlPath) + "/stats?stream=false";
    const DockerTransportReply reply = send("GET", path);
    if (const std::optional<std::string> left = containerLeftDuringSampling(reply)) {
        logger_.log("[DockerSocket] No statistics for " + id + ": " + *left);
        return std::nullopt;
    }
    return decodeJson<DockerStatsPayload>(requireStatus(reply).data).snapshot(at);
}

std::vector<ContainerStatsSnapshot> DockerSocket::fetchStats(Date at) {
    const auto running = unversionedFirst("/containers/json", [this](const std::string& path) {
        return requestDecodable<std::vector<DockerContainerSummaryPayload>>(path);
    });
    std::vector<std::optional<ContainerStatsSnapshot>> samples(running.size());
    std::vector<std::exception_ptr> failures(running.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    // Each sample takes the engine about two seconds of waiting; many at once keep a refresh within its interval.
    const auto sampleRemaining = [&] {
        for (std::size_t index = next++; index < running.size() && !failed; index = next++) {
            try {
                samples[index] = fetchContainerStats(running[index].id, at);
            } catch (...) {
                failures[index] = std::current_exception();
                failed = true;
            }
        }
    };
    {
        std::vector<std::jthread> workers;
        for (std::size_t count = 0; count < std::min(running.size(), concurrentStatsRequests); ++count) {
            workers.emplace_back(sampleRemaining);
        }
    }
    // The failure of the first container in listing order that failed.
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    std::vector<ContainerStatsSnapshot> snapshots;
    snapshots.reserve(samples.size());
    for (std::optional<ContainerStatsSnapshot>& sample : samples) {
        if (sample) {
            snapshots.push_back(std::move(*sample));
        }
    }
    return snapshots;
}

} // namespace pallinor
