/*
 * Sets up the client's transport and supplies the two steps its endpoint methods share: one sends
 * a request, the other turns an unaccepted status into a thrown apiError. Reading an engine
 * address from context output stands apart and needs no instance.
 */
#include "app/docker/DockerSocket.h"

#include "app/docker/DockerErrorMessage.h"
#include "app/docker/DockerSocketError.h"
#include "app/docker/RealDockerTransport.h"

#include <algorithm>

namespace pallinor {

// The transport is built from the member, not the parameter, which has already been moved from;
// this relies on socketPath_ being declared before transport_.
DockerSocket::DockerSocket(std::string socketPath, Logger& logger)
    : socketPath_(std::move(socketPath))
    , logger_(logger)
    , transport_(std::make_shared<RealDockerTransport>(socketPath_, logger)) {}

DockerTransportReply DockerSocket::send(const std::string& method, const std::string& path,
                                        const std::optional<std::string>& body, std::int64_t timeoutSeconds) {
    return transport_->execute(method, path, body, "application/json", timeoutSeconds, responseLimitBytes);
}

// Returns the very reference it was given, so a caller passing a temporary must copy or use the
// result within the same expression.
const DockerTransportReply& DockerSocket::requireStatus(const DockerTransportReply& reply,
                                                        std::initializer_list<int> accepted) {
    const bool ok = accepted.size() == 0 ? reply.status >= 200 && reply.status <= 299
                                         : std::find(accepted.begin(), accepted.end(), reply.status) != accepted.end();
    if (!ok) {
        throw DockerSocketError::apiError(reply.status, dockerErrorMessage(reply.data, reply.status));
    }
    return reply;
}

std::optional<std::string> DockerSocket::parseSocketPath(std::string_view contextInspectOutput) {
    try {
        const Json document = parseJson(contextInspectOutput);
        // One non-object element rejects the whole list, even when the first is usable.
        if (!document.is_array() || document.empty() ||
            !std::all_of(document.begin(), document.end(), [](const Json& item) { return item.is_object(); })) {
            return std::nullopt;
        }
        const Json* value = &document.front();
        for (const char* key : {"Endpoints", "docker", "Host"}) {
            if (!value->is_object() || !value->contains(key)) {
                return std::nullopt;
            }
            value = &(*value)[key];
        }
        if (!value->is_string()) {
            return std::nullopt;
        }
        return value->get<std::string>();
    } catch (const std::exception&) {
        // Text that is not JSON counts as no answer, like a missing key.
        return std::nullopt;
    }
}

} // namespace pallinor
