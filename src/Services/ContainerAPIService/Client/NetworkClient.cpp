/*
 * Turns network operations into XPC requests and decodes the JSON in the replies. Creating and
 * deleting send their own routes; both lookups fetch the full list and search it locally, so they
 * share its short time-out and its failures.
 */
#include "Services/ContainerAPIService/Client/NetworkClient.h"

#include "Services/ContainerAPIService/Client/XPCKeys.h"
#include "Services/ContainerAPIService/Client/XPCMessageVocabulary.h"
#include "Services/ContainerAPIService/Client/XPCRoute.h"

#include <algorithm>

namespace ContainerAPIClient {

using Cofferly::ContainerRuntimeError;
using ContainerResource::NetworkConfiguration;
using ContainerResource::NetworkResource;
using ContainerXPC::XPCClient;

// Held by shared_ptr, so copies of the client send over the same connection.
NetworkClient::NetworkClient(const std::string& serviceIdentifier, ContainerXPC::Clock& clock)
    : xpcClient_(std::make_shared<XPCClient>(serviceIdentifier, clock)) {}

NetworkResource NetworkClient::create(const NetworkConfiguration& configuration, std::stop_token stop) const {
    // The name travels twice, as the network's identifier and inside the JSON configuration.
    XPCMessage request = makeRequest(XPCRoute::networkCreate);
    set(request, XPCKeys::networkId, configuration.name());
    setJson(request, XPCKeys::networkConfig, configuration);
    const XPCMessage reply = xpcClient_->send(request, XPCClient::xpcRegistrationTimeout, std::move(stop));
    auto resource = decodedJson<NetworkResource>(reply, XPCKeys::networkResource);
    // A reply that arrives without a resource is treated as a failure, as there is no network to
    // return.
    if (!resource) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidArgument, "network configuration not received");
    }
    return std::move(*resource);
}

std::vector<NetworkResource> NetworkClient::list(std::stop_token stop) const {
    const XPCMessage reply = xpcClient_->send(makeRequest(XPCRoute::networkList), listTimeout, std::move(stop));
    // A reply without the key counts as no networks, not as an error.
    return decodedJson<std::vector<NetworkResource>>(reply, XPCKeys::networkResources)
        .value_or(std::vector<NetworkResource>{});
}

NetworkResource NetworkClient::get(const std::string& id, std::stop_token stop) const {
    std::vector<NetworkResource> networks = list(std::move(stop));
    // Compares the whole identifier, case included; a prefix finds nothing.
    const auto found = std::find_if(networks.begin(), networks.end(), [&](const auto& n) { return n.id() == id; });
    if (found == networks.end()) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::notFound, "network " + id + " not found");
    }
    // The list is local and about to be dropped, so the element is moved out rather than copied.
    return std::move(*found);
}

void NetworkClient::remove(const std::string& id, std::stop_token stop) const {
    XPCMessage request = makeRequest(XPCRoute::networkDelete);
    set(request, XPCKeys::networkId, id);
    // The reply is not looked at; a refusal by the service surfaces as an exception from send.
    xpcClient_->send(request, XPCClient::xpcRegistrationTimeout, std::move(stop));
}

std::optional<NetworkResource> NetworkClient::builtin(std::stop_token stop) const {
    std::vector<NetworkResource> networks = list(std::move(stop));
    const auto found = std::find_if(networks.begin(), networks.end(), [](const auto& n) { return n.isBuiltin(); });
    // Absence is an ordinary result here, unlike in get(), which throws notFound.
    if (found == networks.end()) {
        return std::nullopt;
    }
    return std::move(*found);
}

} // namespace ContainerAPIClient
