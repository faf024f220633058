// The definition of AppState::withDockerSocket, for the state's own source files that call the Docker Engine.
// Main thread only; the operation runs on the worker pool with a DockerSocket of its own, released when it ends.
//   auto load = withDockerSocket(true, [](DockerSocket& socket) { return socket.fetchPlugins(); });
//   const DockerPluginSnapshot snapshot = co_await load;
#pragma once

#include "app/base/UnicodeText.h"
#include "app/state/AppState.h"
#include "app/state/DockerSocketAccessError.h"
#include "app/state/OffMain.h"

#include <QPointer>

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace pallinor {

template<class Operation>
QCoro::Task<std::invoke_result_t<Operation&, DockerSocket&>> AppState::withDockerSocket(bool allowWhenRestricted,
                                                                                        Operation operation) {
    using Result = std::invoke_result_t<Operation&, DockerSocket&>;
    if (dockerNavigationRestricted() && !allowWhenRestricted) {
        throw DockerSocketAccessError::unavailable();
    }
    const std::string location =
        dockerSocketLocation() ? trimmingWhitespaceAndNewlines(*dockerSocketLocation()) : std::string();
    if (location.empty()) {
        markDockerUnavailable();
        throw DockerSocketAccessError::socketLocationNotConfigured();
    }
    QPointer<AppState> self(this);
    auto work = offMain(*dependencies_.workerPool, [location, operation = std::move(operation)]() mutable {
        DockerSocket socket(location);
        return operation(socket);
    });
    std::optional<Result> value;
    std::exception_ptr failure;
    try {
        value = co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        finishDockerCall(failure);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*value);
}

} // namespace pallinor
