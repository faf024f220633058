/*
 * Sends a ping and fills the health record from separate text values of the reply. Helpers read
 * the required values and throw an error that names the key; the two root values must also be URI
 * references. A throw drops the half-filled record, so callers see a complete one or none.
 */
#include "Services/ContainerAPIService/Client/ClientHealthCheck.h"

#include "Services/ContainerAPIService/Client/APIServerRequest.h"
#include "Services/ContainerAPIService/Client/XPCKeys.h"
#include "Services/ContainerAPIService/Client/XPCMessageVocabulary.h"
#include "Services/ContainerAPIService/Client/XPCRoute.h"
#include "app/base/URIReference.h"

namespace ContainerAPIClient {
namespace {

using Cofferly::ContainerRuntimeError;

// Returns the error rather than throwing it, so the throw stands in the caller, where the end of
// that path is plain to see.
ContainerRuntimeError undecodable(XPCKeys key) {
    return ContainerRuntimeError(ContainerRuntimeError::Code::internalError,
                                 "failed to decode " + std::string(keyName(key)) + " in health check");
}

std::string requiredText(const XPCMessage& reply, XPCKeys key) {
    std::optional<std::string> text = string(reply, key);
    if (!text) {
        throw undecodable(key);
    }
    return std::move(*text);
}

// A missing value and one that is no URI reference give the same error.
std::string requiredURL(const XPCMessage& reply, XPCKeys key) {
    std::string text = requiredText(reply, key);
    if (!pallinor::isURIReference(text)) {
        throw undecodable(key);
    }
    return text;
}

} // namespace

SystemHealth ClientHealthCheck::ping(ContainerXPC::XPCClient::Timeout timeout, std::stop_token stop,
                                     ContainerXPC::Clock& clock) {
    const XPCMessage reply = sendToAPIServer(makeRequest(XPCRoute::ping), timeout, std::move(stop), clock);
    // Read in this order, so the first missing value is the one named.
    SystemHealth health;
    health.appRoot = requiredURL(reply, XPCKeys::appRoot);
    health.installRoot = requiredURL(reply, XPCKeys::installRoot);
    // An absent log root leaves the field at its default, and the text is taken without the URI
    // check.
    if (const auto logRoot = string(reply, XPCKeys::logRoot)) {
        health.logRoot = *logRoot;
    }
    health.apiServerVersion = requiredText(reply, XPCKeys::apiServerVersion);
    health.apiServerCommit = requiredText(reply, XPCKeys::apiServerCommit);
    health.apiServerBuild = requiredText(reply, XPCKeys::apiServerBuild);
    health.apiServerAppName = requiredText(reply, XPCKeys::apiServerAppName);
    return health;
}

} // namespace ContainerAPIClient
