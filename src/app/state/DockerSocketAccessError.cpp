/*
 * Builds each refusal through a named factory that ties one kind to one text, so callers can't
 * pair them wrongly.
 */
#include "app/state/DockerSocketAccessError.h"

#include <utility>

namespace pallinor {

DockerSocketAccessError::DockerSocketAccessError(Kind kind, std::string description)
    : kind_(kind)
    , description_(std::move(description)) {}

// The path goes in as given: "/run/docker.sock" yields "Could not initialize a Docker socket
// client for /run/docker.sock."
DockerSocketAccessError DockerSocketAccessError::socketInitializationFailed(const std::string& socketPath) {
    std::string description = "Could not initialize a Docker socket client for ";
    description.append(socketPath).append(".");
    return DockerSocketAccessError(Kind::socketInitializationFailed, std::move(description));
}

DockerSocketAccessError DockerSocketAccessError::unavailable() {
    // The text is copied into the exception, so the pointer from what() holds as long as the
    // object does.
    return DockerSocketAccessError(
        Kind::unavailable,
        "Docker is currently unavailable. Open Docker System after restoring the socket connection.");
}

DockerSocketAccessError DockerSocketAccessError::socketLocationNotConfigured() {
    return DockerSocketAccessError(
        Kind::socketLocationNotConfigured,
        "Docker socket location is not configured. Set it in Preferences > Docker Socket Location.");
}

} // namespace pallinor
