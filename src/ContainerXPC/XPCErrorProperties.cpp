/*
 * Classifies connection errors by comparing them with the transport's two error objects; an
 * interruption counts as a connection error but not as closed, and an empty description becomes
 * none.
 */
#include "ContainerXPC/XPCErrorProperties.h"

namespace ContainerXPC {

using Transport::Object;

bool connectionError(const Object& error) {
    return error == Object::connectionInvalid() || error == Object::connectionInterrupted();
}

bool connectionClosed(const Object& error) {
    return error == Object::connectionInvalid();
}

std::optional<std::string> errorDescription(const Object& error) {
    const std::string& description = error.errorDescription();
    if (description.empty()) {
        return std::nullopt;
    }
    return description;
}

} // namespace ContainerXPC
