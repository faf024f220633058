// ContainerAPIBackend: the ContainerBackend of the installed container services (mode api). The services
// client is not part of this build yet, so every operation fails at once with ContainerBackendError
// (modeUnavailable) naming the mode, and the log streams yield that text and finish; deleteContainers with no
// ids still succeeds without doing anything, as in every mode.
//   ContainerAPIBackend().fetchContainers();   // throws: the mode "api" is not available
#pragma once

#include "app/container/ContainerBackend.h"

#include "ContainerXPC/Clock.h"

namespace pallinor {

class ContainerAPIBackend : public ContainerBackend {
public:
    // The clients' reply time-outs run on `clock`; tests give a manual one.
    explicit ContainerAPIBackend(ContainerXPC::Clock& clock = ContainerXPC::Clock::continuous())
        : clock_(clock) {}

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
    ContainerXPC::Clock& clock_;
};

} // namespace pallinor
