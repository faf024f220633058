/*
 * Carries each operation to the machine service as one request and one reply over the connection
 * in xpcClient_. A method builds a message for its route, adds its arguments under MachineKeys,
 * sends it and decodes what it needs from the reply; operations without a result drop the reply,
 * and their success is simply that nothing was thrown. Building, sending and decoding all happen
 * inside wrapFailures, so a fault in any of these steps reaches the caller under the operation's
 * own message.
 */
#include "Services/MachineAPIService/Client/MachineClient.h"

#include "Services/ContainerAPIService/Client/WrappedFailure.h"
#include "Services/ContainerAPIService/Client/XPCMessageVocabulary.h"
#include "Services/MachineAPIService/Client/MachineKeys.h"
#include "Services/MachineAPIService/Client/MachineRoutes.h"

namespace MachineAPIClient {

using Cofferly::ContainerRuntimeError;
using ContainerAPIClient::fileHandles;
using ContainerAPIClient::makeRequest;
using ContainerAPIClient::set;
using ContainerAPIClient::setJson;
using ContainerAPIClient::string;
using ContainerAPIClient::wrapFailures;
using ContainerPersistence::MachineConfig;
using ContainerXPC::XPCClient;
using ContainerXPC::XPCMessage;

namespace {

// Starts the requests that must name a machine. boot does not use it, because its name is
// optional.
XPCMessage namedRequest(MachineRoutes route, const std::string& id) {
    XPCMessage request = makeRequest(route);
    set(request, MachineKeys::id, id);
    return request;
}

// A reply without a snapshot is an error here, since boot and inspect have nothing else to return.
// Both call this inside wrapFailures, so the message below becomes the cause of the operation's
// failure.
MachineSnapshot snapshotIn(const XPCMessage& reply) {
    auto snapshot = ContainerAPIClient::decodedJson<MachineSnapshot>(reply, MachineKeys::snapshot);
    if (!snapshot) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::internalError, "missing snapshot in response");
    }
    return std::move(*snapshot);
}

} // namespace

// Copies of a client copy the shared pointer, so they send over the same XPCClient, which lives
// until the last copy is gone.
MachineClient::MachineClient(ContainerXPC::Clock& clock)
    : xpcClient_(std::make_shared<XPCClient>(serviceIdentifier, clock)) {}

std::vector<MachineSnapshot> MachineClient::list(std::stop_token stop) const {
    return wrapFailures("failed to list container machines", [&] {
        const XPCMessage reply = xpcClient_->send(makeRequest(MachineRoutes::listMachine), std::nullopt, stop);
        // Unlike a missing snapshot, a missing list is not a failure: the caller gets an empty
        // vector and cannot tell it from a service that has no machines.
        return ContainerAPIClient::decodedJson<std::vector<MachineSnapshot>>(reply, MachineKeys::machines)
            .value_or(std::vector<MachineSnapshot>{});
    });
}

void MachineClient::create(const MachineConfiguration& configuration, const std::optional<MachineResources>& resources,
                           const MachineConfig& bootConfig, std::stop_token stop) const {
    wrapFailures("failed to create container machine", [&] {
        XPCMessage request = makeRequest(MachineRoutes::createMachine);
        setJson(request, MachineKeys::machineConfig, configuration);
        // Without resources the key is left out altogether, so the request carries no empty record
        // in its place.
        if (resources) {
            setJson(request, MachineKeys::machineResources, *resources);
        }
        setJson(request, MachineKeys::bootConfig, bootConfig);
        xpcClient_->send(request, std::nullopt, stop);
    });
}

void MachineClient::remove(const std::string& id, std::stop_token stop) const {
    wrapFailures("failed to delete container machine", [&] {
        // A time-out here says only that no reply came in time; the machine may still have been
        // deleted, so check with list before drawing conclusions.
        xpcClient_->send(namedRequest(MachineRoutes::deleteMachine, id), XPCClient::xpcRegistrationTimeout, stop);
    });
}

std::optional<std::string> MachineClient::getDefault(std::stop_token stop) const {
    return wrapFailures("failed to get the default container machine", [&] {
        const XPCMessage reply = xpcClient_->send(makeRequest(MachineRoutes::getDefault), shortReplyTimeout, stop);
        // A reply without an id becomes nullopt and is not an error, so having no default machine
        // is an ordinary result.
        return string(reply, MachineKeys::id);
    });
}

void MachineClient::setDefault(const std::string& id, std::stop_token stop) const {
    wrapFailures("failed to set a default container machine",
                 [&] { xpcClient_->send(namedRequest(MachineRoutes::setDefault, id), shortReplyTimeout, stop); });
}

MachineSnapshot MachineClient::boot(const std::optional<std::string>& id,
                                    const std::map<std::string, std::string>& dynamicEnv, std::stop_token stop) const {
    return wrapFailures("failed to boot container machine", [&] {
        XPCMessage request = makeRequest(MachineRoutes::bootMachine);
        // The key is set only when a name was given; an empty string inside the optional still
        // counts as a name and is sent as it is.
        if (id) {
            set(request, MachineKeys::id, *id);
        }
        setJson(request, MachineKeys::dynamicEnv, dynamicEnv);
        return snapshotIn(xpcClient_->send(request, std::nullopt, stop));
    });
}

void MachineClient::stop(const std::string& id, std::stop_token stop) const {
    // Inside this method the name stop means the token parameter, which hides the member function;
    // the lambda passes that token on to send.
    wrapFailures("failed to stop container machine",
                 [&] { xpcClient_->send(namedRequest(MachineRoutes::stopMachine, id), std::nullopt, stop); });
}

void MachineClient::setConfig(const std::string& id, const MachineConfig& bootConfig, std::stop_token stop) const {
    wrapFailures("failed to set container machine config", [&] {
        XPCMessage request = namedRequest(MachineRoutes::setConfig, id);
        // The settings travel under the same key as in create, so both sides of the exchange share
        // one form for them.
        setJson(request, MachineKeys::bootConfig, bootConfig);
        xpcClient_->send(request, shortReplyTimeout, stop);
    });
}

MachineSnapshot MachineClient::inspect(const std::string& id, std::stop_token stop) const {
    return wrapFailures("failed to inspect container machine", [&] {
        return snapshotIn(xpcClient_->send(namedRequest(MachineRoutes::inspectMachine, id), std::nullopt, stop));
    });
}

std::array<pallinor::FileDescriptor, 2> MachineClient::logs(const std::string& id, std::stop_token stop) const {
    // The only failure message here that includes the machine's name, so it is put together on
    // every call, also when nothing fails.
    return wrapFailures("failed to get logs for container machine " + id, [&] {
        const XPCMessage reply =
            xpcClient_->send(namedRequest(MachineRoutes::logsMachine, id), shortReplyTimeout, stop);
        auto descriptors = fileHandles(reply, MachineKeys::logs);
        if (!descriptors) {
            throw ContainerRuntimeError(ContainerRuntimeError::Code::internalError, "no log fds returned");
        }
        // Moving passes the open descriptors out of the local optional, which is destroyed when
        // the lambda returns.
        return std::move(*descriptors);
    });
}

} // namespace MachineAPIClient
