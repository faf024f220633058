// MachineClient: the typed client of the machine service, which owns the user's machines. One connection per
// client, opened lazily and shared by its copies. Calls block; every failure (the service's error replies, a
// time-out, a broken connection, JSON faults, a missing reply value) is thrown as ContainerRuntimeError
// internalError with the operation's message and the failure as its cause, where the service's own code is found.
// delete waits 60 s for its reply, getDefault, setDefault, setConfig and logs 10 s, the others as long as it
// takes; a stop counts only while a time-out runs. Nothing is checked here: names and settings are the service's
// to judge. Nothing is logged or retried.
// machineConfigFromFlags builds what create sends from a machine create form: it fetches and unpacks the image,
// makes the definition and looks the image's registry up for a machine artifact, talking to the registry itself.
//   const MachineClient client;
//   client.create(configuration, std::nullopt, bootConfig);
//   const MachineSnapshot booted = client.boot(configuration.id(), {});
#pragma once

#include "Services/ContainerAPIService/Client/MachineManagementFlags.h"
#include "Services/ContainerAPIService/Client/SettingFlags.h"
#include "Services/MachineAPIService/Client/MachineConfiguration.h"
#include "Services/MachineAPIService/Client/MachineResources.h"
#include "Services/MachineAPIService/Client/MachineSnapshot.h"

#include "Cofferly/OCIPlatform.h"
#include "Cofferly/RequestScheme.h"
#include "ContainerPersistence/ContainerSystemConfig.h"
#include "ContainerPersistence/MachineConfig.h"
#include "ContainerXPC/XPCClient.h"
#include "TerminalProgress/ProgressUpdateEvent.h"
#include "app/process/ChildProcess.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace MachineAPIClient {

class MachineClient {
public:
    static constexpr const char* serviceIdentifier = "div.azeva.ririzurud.core.machine-apiserver";
    // The reply time-out of getDefault, setDefault, setConfig and logs; delete waits xpcRegistrationTimeout.
    static constexpr std::chrono::seconds shortReplyTimeout{10};

    // A connection to the machine service; nothing is contacted here.
    explicit MachineClient(ContainerXPC::Clock& clock = ContainerXPC::Clock::continuous());

    // Empty when the reply holds no list.
    std::vector<MachineSnapshot> list(std::stop_token stop = {}) const;
    void create(const MachineConfiguration& configuration, const std::optional<MachineResources>& resources,
                const ContainerPersistence::MachineConfig& bootConfig, std::stop_token stop = {}) const;
    // The service's "delete".
    void remove(const std::string& id, std::stop_token stop = {}) const;
    // None when the service names no default machine.
    std::optional<std::string> getDefault(std::stop_token stop = {}) const;
    void setDefault(const std::string& id, std::stop_token stop = {}) const;
    // Without a name the service picks the machine; the environment is sent even when empty.
    MachineSnapshot boot(const std::optional<std::string>& id, const std::map<std::string, std::string>& dynamicEnv,
                         std::stop_token stop = {}) const;
    void stop(const std::string& id, std::stop_token stop = {}) const;
    void setConfig(const std::string& id, const ContainerPersistence::MachineConfig& bootConfig,
                   std::stop_token stop = {}) const;
    MachineSnapshot inspect(const std::string& id, std::stop_token stop = {}) const;
    // The machine's two log files as the service hands them over, owned by the caller.
    std::array<pallinor::FileDescriptor, 2> logs(const std::string& id, std::stop_token stop = {}) const;

    // The definition of a new machine and its image's artifact resources, if any. Throws the platform's parse
    // error, "unsupported scheme <text>", the image fetch's and unpack's errors and the name rule's
    // invalidArgument, each unchanged; the artifact lookup never fails the call. Progress goes to
    // `progressUpdate` in two stages, fetching and unpacking, each announced by a description and an items' name.
    static std::pair<MachineConfiguration, std::optional<MachineResources>> machineConfigFromFlags(
        const std::string& id, const std::string& image, const ContainerAPIClient::Flags::MachineManagement& management,
        const ContainerAPIClient::Flags::Registry& registry, const ContainerAPIClient::Flags::ImageFetch& imageFetch,
        const ContainerPersistence::ContainerSystemConfig& containerSystemConfig,
        const TerminalProgress::ProgressUpdateHandler& progressUpdate, std::stop_token stop = {});

    // The resources of the machine artifact that refers to the platform's manifest of the image in its registry,
    // reached with the scheme the host resolves to and the login stored for it, if any. None when the reference
    // names no registry, the platform has no OCI manifest there, nothing refers to it or the artifact has no
    // configuration layer. Throws every failure of the lookup (an unreachable registry, a refused login, a
    // manifest or layer over its cap or not matching its digest, a configuration that is not the record).
    static std::optional<MachineResources> fetchMachineArtifact(const std::string& reference,
                                                                const Cofferly::OCIPlatform& platform,
                                                                Cofferly::RequestScheme scheme);

    // The most an artifact's configuration or set-up layer may hold, since the script runs in the machine; its
    // manifests and the referrers answer are held to the registry client's manifest limit.
    static constexpr std::uint64_t artifactLayerSizeLimit = 16 * 1024 * 1024;

private:
    std::shared_ptr<ContainerXPC::XPCClient> xpcClient_;
};

} // namespace MachineAPIClient
