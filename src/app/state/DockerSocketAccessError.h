// DockerSocketAccessError: the Docker bridge's own refusals, before the engine is asked. what() is the text the
// Docker actions' alerts show. Any of them marks Docker unavailable when it reaches the failure handler.
//   socketInitializationFailed  "Could not initialize a Docker socket client for <path>."
//   unavailable                 Docker's pages are hidden and the call is not one allowed while they are
//   socketLocationNotConfigured no socket location, or only blanks
//   throw DockerSocketAccessError::unavailable();
#pragma once

#include <exception>
#include <string>

namespace pallinor {

class DockerSocketAccessError : public std::exception {
public:
    enum class Kind { socketInitializationFailed, unavailable, socketLocationNotConfigured };

    static DockerSocketAccessError socketInitializationFailed(const std::string& socketPath);
    static DockerSocketAccessError unavailable();
    static DockerSocketAccessError socketLocationNotConfigured();

    Kind kind() const { return kind_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    DockerSocketAccessError(Kind kind, std::string description);

    Kind kind_;
    std::string description_;
};

} // namespace pallinor
