// NetworkClient: the typed client of the API server's network operations: create, list, look up, delete and
// find the built-in network. One connection per client, shared by its copies. Calls block and pass every
// failure (time-outs, the service's error replies, JSON faults) on unchanged; a stop counts only while a call's
// time-out runs, which every call here has. Lookups list afresh each time. Nothing is logged or retried.
//   NetworkClient client(NetworkClient::defaultServiceIdentifier);
//   NetworkResource created = client.create(configuration);
#pragma once

#include "ContainerResource/Network/NetworkConfiguration.h"
#include "ContainerXPC/XPCClient.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace ContainerAPIClient {

class NetworkClient {
public:
    static constexpr const char* defaultServiceIdentifier = "div.azeva.ririzurud.apiserver";
    static constexpr const char* defaultNetworkName = "default";
    static constexpr const char* noNetworkName = "none";
    static constexpr std::chrono::seconds listTimeout{1};

    // A new connection to the service; nothing is sent.
    explicit NetworkClient(const std::string& serviceIdentifier,
                           ContainerXPC::Clock& clock = ContainerXPC::Clock::continuous());

    const std::shared_ptr<ContainerXPC::XPCClient>& xpcClient() const { return xpcClient_; }

    // The network as the service made it; invalidArgument "network configuration not received" when the reply
    // holds none. The configuration is sent as it is: validating it is the service's work.
    ContainerResource::NetworkResource create(const ContainerResource::NetworkConfiguration& configuration,
                                              std::stop_token stop = {}) const;
    std::vector<ContainerResource::NetworkResource> list(std::stop_token stop = {}) const;
    // The first listed network with exactly this identifier; notFound "network <id> not found".
    ContainerResource::NetworkResource get(const std::string& id, std::stop_token stop = {}) const;
    // The service's "delete".
    void remove(const std::string& id, std::stop_token stop = {}) const;
    // The first listed network carrying the built-in role label.
    std::optional<ContainerResource::NetworkResource> builtin(std::stop_token stop = {}) const;

private:
    std::shared_ptr<ContainerXPC::XPCClient> xpcClient_;
};

} // namespace ContainerAPIClient
