// ContainerBackend: every request of the container runtime's containers, images, networks, volumes and
// machines, whichever way the runtime is reached (ContainerCLIBackend: the command line; ContainerAPIBackend:
// the services). Callers make the backend of the current mode for each call and drop it (makeContainerBackend);
// a backend holds no connection. Calls block their thread and throw on failure (CommandExecutionError and
// DecodingError from the command line, ContainerBackendError); the two log streams return at once, never
// throw, and report a failure as a last text chunk. Running, building, exec, copy, export, registry and system
// commands are not here: they always go through ContainerCLI.
//   auto backend = makeContainerBackend(loadContainerBackendMode(defaults));
//   for (const ContainerRow& row : backend->fetchContainers()) ...
#pragma once

#include "app/base/Date.h"
#include "app/container/ContainerBackendMode.h"
#include "app/process/ChunkStream.h"
#include "app/process/CommandExecutionError.h"
#include "app/model/ContainerMachineSettings.h"
#include "app/model/ContainerRow.h"
#include "app/model/ContainerStatsSnapshot.h"
#include "app/model/ImageRow.h"
#include "app/model/MachineRow.h"
#include "app/model/NetworkRow.h"
#include "app/model/VolumeRow.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pallinor {

// What createMachine is given; absent or blank texts are left to the runtime.
struct MachineCreateOptions {
    std::string image{};
    std::optional<std::string> name{};
    std::optional<std::string> arch{};
    std::optional<std::string> os{};
    std::optional<std::string> platform{}; // when given, arch and os are not sent
    std::optional<std::string> scheme{};
    std::optional<std::string> progress{};
    std::optional<std::string> maxConcurrentDownloads{};
    std::optional<std::string> cpus{};
    std::optional<std::string> memory{};
    std::optional<std::string> homeMount{};
    bool virtualization = false;
    std::optional<std::string> kernel{};
    bool setDefault = false;
    bool noBoot = false;
};

class ContainerBackend {
public:
    using Labels = std::map<std::string, std::string>;

    virtual ~ContainerBackend() = default;

    virtual void checkAvailability() = 0;
    virtual std::vector<ContainerRow> fetchContainers() = 0;
    virtual std::vector<ImageRow> fetchImages() = 0;
    virtual void deleteImage(const std::string& reference, bool force) = 0;
    virtual void pullImage(const std::string& reference) = 0;
    virtual void pruneImages(bool removeAll) = 0;
    virtual void tagImage(const std::string& source, const std::string& target) = 0;
    // A failed inspection may come back as a non-zero status instead of an error.
    virtual ExecResult inspectContainer(const std::string& id) = 0;
    virtual std::string fetchContainerLogs(const std::string& id, bool boot) = 0;
    virtual ChunkStream streamContainerLogs(const std::string& id, bool boot, bool follow) = 0;
    // One sample per running container, each stamped `at`.
    virtual std::vector<ContainerStatsSnapshot> fetchStats(Date at) = 0;
    virtual void startContainer(const std::string& id) = 0;
    virtual void stopContainer(const std::string& id) = 0;
    // Force-deletes every listed container; an empty list does nothing.
    virtual void deleteContainers(const std::vector<std::string>& ids) = 0;
    virtual void pruneStoppedContainers() = 0;
    virtual std::vector<NetworkRow> fetchNetworks() = 0;
    virtual void createNetwork(const std::string& name, const Labels& labels, bool isInternal,
                               const std::optional<std::string>& ipv4Subnet,
                               const std::optional<std::string>& ipv6Subnet, const std::string& plugin) = 0;
    virtual void deleteNetwork(const std::string& id) = 0;
    virtual std::vector<VolumeRow> fetchVolumes() = 0;
    virtual void createVolume(const std::string& name, const Labels& labels,
                              const std::optional<std::string>& driverOpt, const std::optional<std::string>& size) = 0;
    virtual void deleteVolume(const std::string& id) = 0;
    virtual std::vector<MachineRow> fetchMachines() = 0;
    virtual void createMachine(const MachineCreateOptions& options) = 0;
    virtual ContainerMachineSettings fetchMachineSettings(const std::string& id) = 0;
    virtual void setMachineSettings(const std::string& id, const ContainerMachineSettings& settings) = 0;
    virtual void startMachine(const std::string& id) = 0;
    virtual void stopMachine(const std::string& id) = 0;
    virtual std::string fetchMachineLogs(const std::string& id, bool boot) = 0;
    virtual ChunkStream streamMachineLogs(const std::string& id, bool boot, bool follow) = 0;
    virtual void deleteMachine(const std::string& id) = 0;
};

// A new backend of the mode: the command line for externalBinary, the services for api.
std::unique_ptr<ContainerBackend> makeContainerBackend(ContainerBackendMode mode);

} // namespace pallinor
