#include "app/container/ContainerAPIBackend.h"

#include "app/container/ContainerBackendError.h"

namespace pallinor {

namespace {

[[noreturn]] void unavailable() {
    throw ContainerBackendError::modeUnavailable(rawValue(ContainerBackendMode::api));
}

ChunkStream unavailableStream() {
    auto [stream, sink] = ChunkStream::make();
    sink.yield(ContainerBackendError::modeUnavailable(rawValue(ContainerBackendMode::api)).what());
    sink.finish();
    return std::move(stream);
}

} // namespace

void ContainerAPIBackend::checkAvailability() {
    unavailable();
}
std::vector<ContainerRow> ContainerAPIBackend::fetchContainers() {
    unavailable();
}
ExecResult ContainerAPIBackend::inspectContainer(const std::string&) {
    unavailable();
}
std::string ContainerAPIBackend::fetchContainerLogs(const std::string&, bool) {
    unavailable();
}
ChunkStream ContainerAPIBackend::streamContainerLogs(const std::string&, bool, bool) {
    return unavailableStream();
}
std::vector<ContainerStatsSnapshot> ContainerAPIBackend::fetchStats(Date) {
    unavailable();
}
void ContainerAPIBackend::startContainer(const std::string&) {
    unavailable();
}
void ContainerAPIBackend::stopContainer(const std::string&) {
    unavailable();
}
void ContainerAPIBackend::deleteContainers(const std::vector<std::string>& ids) {
    if (!ids.empty()) {
        unavailable();
    }
}
void ContainerAPIBackend::pruneStoppedContainers() {
    unavailable();
}
std::string ContainerAPIBackend::fetchMachineLogs(const std::string&, bool) {
    unavailable();
}
ChunkStream ContainerAPIBackend::streamMachineLogs(const std::string&, bool, bool) {
    return unavailableStream();
}

} // namespace pallinor
