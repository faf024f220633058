// ContainerAPIBackend: the ContainerBackend of the installed container services (mode api): the API server, the
// images service and the machine service, found in the message layer's service folder (PALLINOR_XPC_SERVICE_DIR,
// else the per-user default). It holds nothing but the clock its clients' reply time-outs run on: each operation
// makes its own clients, so its own connections, and sends its requests one after the other. Calls block and
// throw the clients' ContainerRuntimeError unchanged (with nothing listening, the connect failure), except that
// batch deletions gather their failures into ContainerBackendError (aggregate) and statistics leave out a
// container whose sample fails. The log streams return at once and never throw (LogFileFollower): a failure is
// their last chunk, "Error: ...".
//   ContainerAPIBackend backend;
//   for (const ContainerRow& row : backend.fetchContainers()) ...
//   ChunkStream log = backend.streamContainerLogs("web", false, true);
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
