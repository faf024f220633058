// wrapFailures: runs a client step and reports any failure of it as ContainerRuntimeError internalError with the
// operation's message, the failure kept as the cause (where the service's own code then lives).
//   return wrapFailures("failed to list containers", [&] { return listOnce(filters); });
#pragma once

#include "Cofferly/ContainerRuntimeError.h"

#include <exception>
#include <string>

namespace ContainerAPIClient {

template<class Body>
auto wrapFailures(const std::string& message, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::internalError, message,
                                              std::current_exception());
    }
}

} // namespace ContainerAPIClient
