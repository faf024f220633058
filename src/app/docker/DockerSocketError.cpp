/*
 * Builds the client's errors, one factory per kind, each pairing the raw detail with a readable
 * description that starts with a prefix for its kind. Only apiError carries a status code; the
 * others store 0.
 */
#include "app/docker/DockerSocketError.h"

#include <utility>

namespace pallinor {

DockerSocketError::DockerSocketError(Kind kind, int statusCode, std::string detail, std::string description)
    : kind_(kind)
    , statusCode_(statusCode)
    , detail_(std::move(detail))
    , description_(std::move(description)) {}

DockerSocketError DockerSocketError::connectionFailed(std::string detail) {
    // The description is composed first because the detail is moved into the error afterwards; the
    // other factories keep the same order.
    std::string description = "Socket connection failed: " + detail;
    return DockerSocketError(Kind::connectionFailed, 0, std::move(detail), std::move(description));
}

DockerSocketError DockerSocketError::requestFailed(std::string detail) {
    std::string description = "Request failed: " + detail;
    return DockerSocketError(Kind::requestFailed, 0, std::move(detail), std::move(description));
}

DockerSocketError DockerSocketError::invalidResponse(std::string detail) {
    std::string description = "Invalid response: " + detail;
    return DockerSocketError(Kind::invalidResponse, 0, std::move(detail), std::move(description));
}

DockerSocketError DockerSocketError::apiError(int statusCode, std::string message) {
    // Status 404 with "no such image" reads "Docker API error (404): no such image".
    std::string description = "Docker API error (" + std::to_string(statusCode) + "): " + message;
    return DockerSocketError(Kind::apiError, statusCode, std::move(message), std::move(description));
}

} // namespace pallinor
