// RegistryLoginError: a registry login refused before any command runs. what() is the text the login sheet
// shows.
//   serverRequired  "Container registry server is required."
//   throw RegistryLoginError::serverRequired();
#pragma once

#include <exception>

namespace pallinor {

class RegistryLoginError : public std::exception {
public:
    enum class Kind { serverRequired };

    static RegistryLoginError serverRequired() { return RegistryLoginError(Kind::serverRequired); }

    Kind kind() const { return kind_; }
    const char* what() const noexcept override { return "Container registry server is required."; }

private:
    explicit RegistryLoginError(Kind kind)
        : kind_(kind) {}

    Kind kind_;
};

} // namespace pallinor
