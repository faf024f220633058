// DockerSocketError: every failure of the Docker Engine client that is its own (a JSON parse or decoding
// failure reaches callers as the toolkit's DecodingError instead). what() is the text shown to the user:
//   connectionFailed  "Socket connection failed: <detail>"   no connection, no reply head in time, reply too large
//   requestFailed     "Request failed: <detail>"             the request could not be formed or prepared
//   invalidResponse   "Invalid response: <detail>"           a reply of the wrong shape
//   apiError          "Docker API error (<status>): <message>"  a status the operation does not accept
// AppState takes connectionFailed, and apiError 503 (a paused engine), as "Docker unavailable".
//   throw DockerSocketError::apiError(404, "No such image: web:1");
#pragma once

#include <exception>
#include <string>

namespace pallinor {

class DockerSocketError : public std::exception {
public:
    enum class Kind { connectionFailed, requestFailed, invalidResponse, apiError };

    static DockerSocketError connectionFailed(std::string detail);
    static DockerSocketError requestFailed(std::string detail);
    static DockerSocketError invalidResponse(std::string detail);
    static DockerSocketError apiError(int statusCode, std::string message);

    Kind kind() const { return kind_; }
    // The text the case carries: the detail, or the engine's message of an apiError.
    const std::string& detail() const { return detail_; }
    // Only meaningful for apiError; 0 otherwise.
    int statusCode() const { return statusCode_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    DockerSocketError(Kind kind, int statusCode, std::string detail, std::string description);

    Kind kind_;
    int statusCode_;
    std::string detail_;
    std::string description_;
};

} // namespace pallinor
