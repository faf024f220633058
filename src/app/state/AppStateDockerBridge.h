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
#include <type_traits>
#include <utility>

namespace pallinor {

template<class Operation>
QCoro::Task<std::invoke_result_t<Operation&, DockerSocket&>>
AppState::withDockerSocket(bool allowWhenRestricted, Operation operation, WorkerPool::Lane lane) {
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
    auto work = offMain(
        *dependencies_.workerPool,
        [location, operation = std::move(operation)]() mutable {
            DockerSocket socket(location);
            return operation(socket);
        },
        lane);
    // An operation without a result (a create or a delete) stores nothing.
    struct Nothing {};
    std::optional<std::conditional_t<std::is_void_v<Result>, Nothing, Result>> value;
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<Result>) {
            co_await work;
        } else {
            value = co_await work;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        finishDockerCall(failure);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    if constexpr (!std::is_void_v<Result>) {
        co_return std::move(*value);
    }
}

} // namespace pallinor
