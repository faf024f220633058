// Docker through its bridge: the marking after each engine call, and the plug-in load.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppStateDockerBridge.h"

#include "app/docker/DockerSocketError.h"
#include "app/log/Logger.h"
#include "app/state/FailureDescription.h"

namespace pallinor {

namespace {

// Rethrowing is how the type behind an exception_ptr is found. The pointer must not be null;
// refreshDockerPlugins meets this, as a missing snapshot means its catch block has run.
bool isSocketLocationNotConfigured(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DockerSocketAccessError& error) {
        return error.kind() == DockerSocketAccessError::Kind::socketLocationNotConfigured;
    } catch (...) {
        return false;
    }
}

} // namespace

// Returns true when the error says the engine cannot be used and the status was changed for it.
// Another API error, such as a 404, returns false and leaves the marks as they were, because the
// engine did answer.
bool AppState::handleDockerCallFailure(const std::exception& error) {
    if (dynamic_cast<const DockerSocketAccessError*>(&error) != nullptr) {
        markDockerUnavailable();
        return true;
    }
    const auto* socketError = dynamic_cast<const DockerSocketError*>(&error);
    if (socketError == nullptr) {
        return false;
    }
    if (socketError->kind() == DockerSocketError::Kind::connectionFailed) {
        markDockerUnavailable();
        return true;
    }
    // Status 503 counts as a paused engine: it is recorded as paused and also marked unavailable.
    if (socketError->kind() == DockerSocketError::Kind::apiError && socketError->statusCode() == 503) {
        setDockerSystemStatus(SystemStatus{"paused"});
        markDockerUnavailable();
        return true;
    }
    return false;
}

// A null failure means the call succeeded and marks the engine available. withDockerSocket calls
// this before it rethrows, so its callers need not mark anything themselves.
void AppState::finishDockerCall(const std::exception_ptr& failure) {
    if (!failure) {
        markDockerAvailable();
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        handleDockerCallFailure(error);
    } catch (...) {
        // Not an error of the engine: nothing to mark.
    }
}

// The loading flag keeps a second load from starting while one is waiting; it is set before the
// first suspension and cleared on both outcomes.
QCoro::Task<> AppState::refreshDockerPlugins() {
    if (uiTestFixture_ || isLoadingDockerPlugins()) {
        co_return;
    }
    QPointer<AppState> self(this);
    const std::optional<DockerPluginSnapshot> previous = dockerPlugins();
    setIsLoadingDockerPlugins(true);
    std::optional<DockerPluginSnapshot> snapshot;
    std::exception_ptr failure;
    // Passing true lets the load run even while Docker navigation is restricted.
    QCoro::Task<DockerPluginSnapshot> load =
        withDockerSocket(true, [](DockerSocket& socket) { return socket.fetchPlugins(); });
    try {
        snapshot = co_await load;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (snapshot) {
        setDockerPlugins(snapshot);
        setDockerPluginLoadError(std::nullopt);
        Logger::shared().log("[AppState] Refreshed Docker plugins via socket");
    } else {
        const std::string description = describeFailure(failure);
        Logger::shared().log("[AppState] Error fetching Docker plugins via socket: " + description);
        // After a passing failure the last known plug-ins stay on screen next to the error.
        // Without a configured socket location they are cleared, since there is no engine they
        // could belong to.
        setDockerPlugins(isSocketLocationNotConfigured(failure) ? std::nullopt : previous);
        setDockerPluginLoadError(description);
    }
    setIsLoadingDockerPlugins(false);
}

void AppState::refreshDockerPluginsInBackground() {
    startTask(refreshDockerPlugins());
}

} // namespace pallinor
