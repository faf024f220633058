/*
 * Turns each operation on a process into one message sent over the shared connection. The four
 * operations build their message through request(), which fills in the container and process
 * identifiers, then add their own values and send it without a time-out. Only wait() reads the
 * reply; the others drop it, so a normal return means no more than that the send did not throw.
 */
#include "Services/ContainerAPIService/Client/ClientProcessImpl.h"

#include "Services/ContainerAPIService/Client/XPCKeys.h"
#include "Services/ContainerAPIService/Client/XPCMessageVocabulary.h"

#include <algorithm>
#include <limits>

namespace ContainerAPIClient {

ClientProcessImpl::ClientProcessImpl(std::string containerId, std::optional<std::string> processId,
                                     std::shared_ptr<ContainerXPC::XPCClient> xpcClient)
    : containerId_(std::move(containerId))
    , processId_(std::move(processId))
    , xpcClient_(std::move(xpcClient)) {}

std::string ClientProcessImpl::id() const {
    // An empty optional stands for the initial process: a handle over "db" without a process
    // identifier answers "db", one with "exec1" answers "exec1".
    return processId_.value_or(containerId_);
}

ContainerXPC::XPCMessage ClientProcessImpl::request(XPCRoute route) const {
    XPCMessage message = makeRequest(route);
    set(message, XPCKeys::id, containerId_);
    // The service names a container's initial process by the container's identifier.
    set(message, XPCKeys::processIdentifier, id());
    return message;
}

void ClientProcessImpl::start(std::stop_token stop) const {
    xpcClient_->send(request(XPCRoute::containerStartProcess), std::nullopt, std::move(stop));
}

void ClientProcessImpl::resize(Cofferly::TerminalDevice::Size size, std::stop_token stop) const {
    XPCMessage message = request(XPCRoute::containerResize);
    set(message, XPCKeys::width, std::uint64_t{size.width});
    set(message, XPCKeys::height, std::uint64_t{size.height});
    xpcClient_->send(message, std::nullopt, std::move(stop));
}

void ClientProcessImpl::kill(std::int32_t signal, std::stop_token stop) const {
    // The signal travels as a signed number here, whereas ContainerClient::kill() sends text under
    // the same route and key.
    XPCMessage message = request(XPCRoute::containerKill);
    set(message, XPCKeys::signal, std::int64_t{signal});
    xpcClient_->send(message, std::nullopt, std::move(stop));
}

std::int32_t ClientProcessImpl::wait(std::stop_token stop) const {
    const XPCMessage reply = xpcClient_->send(request(XPCRoute::containerWait), std::nullopt, std::move(stop));
    // Exit statuses fit in 32 bits; anything wider saturates rather than wrapping into another status.
    const std::int64_t exitCode = int64(reply, XPCKeys::exitCode);
    // A reply of 4294967296 becomes 2147483647; a plain cast would give 0, which reads as success.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(exitCode, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace ContainerAPIClient
