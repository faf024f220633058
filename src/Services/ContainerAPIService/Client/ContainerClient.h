// ContainerClient: the typed client of the API server's container operations. Each call is one request and
// one reply on the client's connection, which its copies and the process handles it makes share (opened when the
// client is made, closed with the last holder). Calls block and throw ContainerRuntimeError: most wrap any
// failure as internalError naming the operation, the failure kept as the cause (see each call). A stop counts
// only while a call's time-out runs (create, list, get, copyIn, copyOut). Nothing is logged or retried.
//   ContainerClient client;
//   for (const ContainerSnapshot& snapshot : client.list(ContainerListFilters::all())) ...
//   client.bootstrap(id, std::move(stdio), {})->start();
#pragma once

#include "Cofferly/GuestKernel.h"
#include "ContainerResource/Container/ContainerConfiguration.h"
#include "ContainerResource/Container/ContainerListFilters.h"
#include "ContainerResource/Container/ContainerOptions.h"
#include "ContainerResource/Container/ContainerSnapshot.h"
#include "ContainerResource/Container/ProcessConfiguration.h"
#include "ContainerXPC/XPCClient.h"
#include "Services/ContainerAPIService/Client/ClientProcess.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace ContainerAPIClient {

class ContainerClient {
public:
    // Standard input, output and error in that order; an absent entry leaves the stream unset. The request
    // takes the descriptors over.
    using Stdio = std::vector<std::optional<pallinor::FileDescriptor>>;

    static constexpr std::chrono::seconds listTimeout{10};
    static constexpr std::chrono::seconds copyTimeout{300};

    // A new connection to the API server; nothing is sent.
    explicit ContainerClient(ContainerXPC::Clock& clock = ContainerXPC::Clock::continuous());

    const std::shared_ptr<ContainerXPC::XPCClient>& xpcClient() const { return xpcClient_; }

    // A ContainerRuntimeError passes unchanged; a cancellation by `stop` (or any other error) is internalError
    // "failed to create container".
    void create(const ContainerResource::ContainerConfiguration& configuration,
                const ContainerResource::ContainerCreateOptions& options, const Cofferly::GuestKernel& kernel,
                const std::optional<std::string>& initImage = std::nullopt,
                const std::optional<std::vector<std::uint8_t>>& runtimeData = std::nullopt,
                std::stop_token stop = {}) const;
    // In the service's order; internalError "failed to list containers" on any failure.
    std::vector<ContainerResource::ContainerSnapshot> list(const ContainerResource::ContainerListFilters& filters,
                                                           std::stop_token stop = {}) const;
    // The first snapshot the service lists for the identifier; notFound "get failed: container <id> not found".
    ContainerResource::ContainerSnapshot get(const std::string& id, std::stop_token stop = {}) const;
    // The handle of the container's initial process. More than three stdio entries fail invalidArgument
    // "invalid fd 3" before anything is sent; other failures are "failed to bootstrap container".
    std::unique_ptr<ClientProcess> bootstrap(const std::string& id, Stdio stdio,
                                             const std::map<std::string, std::string>& dynamicEnv,
                                             std::stop_token stop = {}) const;
    void kill(const std::string& id, const std::string& signal, std::stop_token stop = {}) const;
    void stop(const std::string& id, const ContainerResource::ContainerStopOptions& options,
              std::stop_token stop = {}) const;
    // The service's "delete".
    void remove(const std::string& id, bool force, std::stop_token stop = {}) const;
    // Errors pass unchanged; 0 when the reply holds no size.
    std::uint64_t diskUsage(const std::string& id, std::stop_token stop = {}) const;
    // A process that exists in the service and runs once started; every failure, the stdio check included, is
    // "failed to create process in container".
    std::unique_ptr<ClientProcess> createProcess(const std::string& containerId, const std::string& processId,
                                                 const ContainerResource::ProcessConfiguration& configuration,
                                                 Stdio stdio, std::stop_token stop = {}) const;
    // The handed-over pair of logs, the output log then the boot log, owned by the caller; internalError
    // "no log fds returned" when the reply does not hold both.
    std::array<pallinor::FileDescriptor, 2> logs(const std::string& id, std::stop_token stop = {}) const;
    // A connected stream to the port inside the container, owned by the caller.
    pallinor::FileDescriptor dial(const std::string& id, std::uint32_t port, std::stop_token stop = {}) const;
    void copyIn(const std::string& id, const std::string& source, const std::string& destination, std::uint32_t mode,
                bool createParents, std::stop_token stop = {}) const;
    void copyOut(const std::string& id, const std::string& source, const std::string& destination, bool createParents,
                 std::stop_token stop = {}) const;
    ContainerResource::ContainerStats stats(const std::string& id, std::stop_token stop = {}) const;
    // The service's "export": the container's file system into an archive at the path.
    void exportArchive(const std::string& id, const std::filesystem::path& archive, std::stop_token stop = {}) const;

private:
    std::shared_ptr<ContainerXPC::XPCClient> xpcClient_;
};

} // namespace ContainerAPIClient
