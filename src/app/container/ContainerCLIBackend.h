// ContainerCLIBackend: the ContainerBackend of the command line (mode externalBinary, the default). Each
// operation runs the `container` executable once through ContainerCLI with a fixed argument list and returns
// nothing, the output, or the rows its parser reads; pullImage and tagImage with blank texts and
// deleteContainers with no ids run nothing. fetchMachineSettings asks the machine service first and falls back
// to `machine inspect`. Blocking; safe from any thread; costs nothing to make.
//   ContainerCLIBackend backend;
//   backend.createNetwork("lab", {}, false, std::nullopt, std::nullopt, "");
#pragma once

#include "app/container/ContainerBackend.h"
#include "app/container/MachineClient.h"

#include <functional>
#include <memory>

namespace pallinor {

class ContainerCLIBackend : public ContainerBackend {
public:
    using MachineClientFactory = std::function<std::unique_ptr<MachineClient>()>;

    // The machine service's client for fetchMachineSettings, one per call; ServicesMachineClient unless a test
    // gives another.
    explicit ContainerCLIBackend(MachineClientFactory makeMachineClient = nullptr);

    void checkAvailability() override;
    std::vector<ContainerRow> fetchContainers() override;
    std::vector<ImageRow> fetchImages() override;
    void deleteImage(const std::string& reference, bool force) override;
    void pullImage(const std::string& reference) override;
    void pruneImages(bool removeAll) override;
    void tagImage(const std::string& source, const std::string& target) override;
    ExecResult inspectContainer(const std::string& id) override;
    std::string fetchContainerLogs(const std::string& id, bool boot) override;
    ChunkStream streamContainerLogs(const std::string& id, bool boot, bool follow) override;
    std::vector<ContainerStatsSnapshot> fetchStats(Date at) override;
    void startContainer(const std::string& id) override;
    void stopContainer(const std::string& id) override;
    void deleteContainers(const std::vector<std::string>& ids) override;
    void pruneStoppedContainers() override;
    std::vector<NetworkRow> fetchNetworks() override;
    void createNetwork(const std::string& name, const Labels& labels, bool isInternal,
                       const std::optional<std::string>& ipv4Subnet, const std::optional<std::string>& ipv6Subnet,
                       const std::string& plugin) override;
    void deleteNetwork(const std::string& id) override;
    std::vector<VolumeRow> fetchVolumes() override;
    void createVolume(const std::string& name, const Labels& labels, const std::optional<std::string>& driverOpt,
                      const std::optional<std::string>& size) override;
    void deleteVolume(const std::string& id) override;
    std::vector<MachineRow> fetchMachines() override;
    void createMachine(const MachineCreateOptions& options) override;
    ContainerMachineSettings fetchMachineSettings(const std::string& id) override;
    void setMachineSettings(const std::string& id, const ContainerMachineSettings& settings) override;
    void startMachine(const std::string& id) override;
    void stopMachine(const std::string& id) override;
    std::string fetchMachineLogs(const std::string& id, bool boot) override;
    ChunkStream streamMachineLogs(const std::string& id, bool boot, bool follow) override;
    void deleteMachine(const std::string& id) override;

private:
    MachineClientFactory makeMachineClient_;
};

} // namespace pallinor
