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
std::vector<ImageRow> ContainerAPIBackend::fetchImages() {
    unavailable();
}
void ContainerAPIBackend::deleteImage(const std::string&, bool) {
    unavailable();
}
void ContainerAPIBackend::pullImage(const std::string&) {
    unavailable();
}
void ContainerAPIBackend::pruneImages(bool) {
    unavailable();
}
void ContainerAPIBackend::tagImage(const std::string&, const std::string&) {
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
std::vector<NetworkRow> ContainerAPIBackend::fetchNetworks() {
    unavailable();
}
void ContainerAPIBackend::createNetwork(const std::string&, const Labels&, bool, const std::optional<std::string>&,
                                        const std::optional<std::string>&, const std::string&) {
    unavailable();
}
void ContainerAPIBackend::deleteNetwork(const std::string&) {
    unavailable();
}
std::vector<VolumeRow> ContainerAPIBackend::fetchVolumes() {
    unavailable();
}
void ContainerAPIBackend::createVolume(const std::string&, const Labels&, const std::optional<std::string>&,
                                       const std::optional<std::string>&) {
    unavailable();
}
void ContainerAPIBackend::deleteVolume(const std::string&) {
    unavailable();
}
std::vector<MachineRow> ContainerAPIBackend::fetchMachines() {
    unavailable();
}
void ContainerAPIBackend::createMachine(const MachineCreateOptions&) {
    unavailable();
}
ContainerMachineSettings ContainerAPIBackend::fetchMachineSettings(const std::string&) {
    unavailable();
}
void ContainerAPIBackend::setMachineSettings(const std::string&, const ContainerMachineSettings&) {
    unavailable();
}
void ContainerAPIBackend::startMachine(const std::string&) {
    unavailable();
}
void ContainerAPIBackend::stopMachine(const std::string&) {
    unavailable();
}
std::string ContainerAPIBackend::fetchMachineLogs(const std::string&, bool) {
    unavailable();
}
ChunkStream ContainerAPIBackend::streamMachineLogs(const std::string&, bool, bool) {
    return unavailableStream();
}
void ContainerAPIBackend::deleteMachine(const std::string&) {
    unavailable();
}

} // namespace pallinor
