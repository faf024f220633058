// The container system's status and the health of its services, as the start-up checks, the page refresh and
// the system page load them. Failures go to the log and into the fields, never to an alert. Under a UI-test
// fixture the checks and status loaders keep the fixture's values. A check run by start() stores nothing once
// that start() has been stopped.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppState.h"

#include "app/base/UnicodeText.h"
#include "app/container/ContainerCLI.h"
#include "app/container/ContainerCLICommands.h"
#include "app/docker/DockerCLI.h"
#include "app/log/Logger.h"
#include "app/state/OffMain.h"

#include <QPointer>

namespace pallinor {

// Asks the container command, the Docker command or the API backend for its state on a worker
// thread, then turns the answer into status fields and navigation marks. The start-up check
// branches on the backend mode: API mode hands over to the health check, while the other path runs
// `--version` and then loads the system status. Docker has a similar chain, version first and
// status second. After a wait, the methods that store results first test that the AppState still
// exists and that their start() has not been stopped. The overloads without a generation pass
// nullopt.
QCoro::Task<> AppState::loadSystemStatus() {
    return loadSystemStatus(std::nullopt);
}

QCoro::Task<> AppState::loadSystemStatus(StartGeneration generation) {
    if (uiTestFixture_) {
        co_return;
    }
    // In API mode the health check sets the system status itself, so no status command is run.
    if (containerBackendMode() == ContainerBackendMode::api) {
        QCoro::Task<> health = refreshContainerAPIServiceHealth(generation);
        co_await health;
        co_return;
    }
    QPointer<AppState> self(this);
    setContainerAPIServiceHealth(ContainerAPIServiceHealth::unknown());
    QCoro::Task<std::optional<SystemStatus>> read =
        readSystemStatus(&ContainerCLI::getSystemStatus, "[AppState] Error loading system status: ");
    const std::optional<SystemStatus> status = co_await read;
    if (!self || startStopped(generation)) {
        co_return;
    }
    // A failed read arrives as nullopt and clears the field, so an old status does not outlive the
    // failure.
    setSystemStatus(status);
}

// Turns a failed read into a log line and nullopt. The prefix is taken by value because the
// coroutine still needs it after its wait. No member is used after that wait, so no QPointer is
// needed here; the callers make that test before they store the result.
QCoro::Task<std::optional<SystemStatus>> AppState::readSystemStatus(SystemStatus (*read)(),
                                                                    std::string failureLogPrefix) {
    auto work = offMain(*dependencies_.workerPool, [read] { return read(); });
    try {
        SystemStatus status = co_await work;
        co_return status;
    } catch (const std::exception& error) {
        Logger::shared().log(failureLogPrefix + error.what());
    }
    co_return std::nullopt;
}

QCoro::Task<> AppState::refreshContainerAPIServiceHealth() {
    return refreshContainerAPIServiceHealth(std::nullopt);
}

QCoro::Task<> AppState::refreshContainerAPIServiceHealth(StartGeneration generation) {
    QPointer<AppState> self(this);
    setContainerAPIServiceHealth(ContainerAPIServiceHealth::unknown());
    std::shared_ptr<ContainerBackend> backend = dependencies_.makeBackend(containerBackendMode());
    std::optional<std::string> failure;
    // The lambda holds its own shared_ptr, which keeps the backend alive on the worker thread for
    // as long as the check runs.
    auto work = offMain(*dependencies_.workerPool, [backend] { backend->checkAvailability(); });
    try {
        co_await work;
    } catch (const std::exception& error) {
        // Only the text is kept here. The fields must wait for the test below, since the AppState
        // may have gone while the check ran.
        failure = error.what();
    }
    if (!self || startStopped(generation)) {
        co_return;
    }
    if (failure) {
        setSystemStatus(std::nullopt);
        setContainerAPIServiceHealth(ContainerAPIServiceHealth::unavailable(*failure));
        Logger::shared().log("[AppState] Error checking Container API availability: " + *failure);
        markContainerUnavailable();
        co_return;
    }
    // The availability check returns no details, so passing it is recorded as the plain status
    // "running".
    setSystemStatus(SystemStatus{"running"});
    setContainerAPIServiceHealth(ContainerAPIServiceHealth::ready());
    markContainerAvailable();
}

// The order of the early exits matters. A disabled container system is cleared before anything is
// contacted, and API mode branches off before the runtime location is tested, because its check
// does not use that path.
QCoro::Task<> AppState::checkStartupStatus(StartGeneration generation) {
    if (uiTestFixture_) {
        co_return;
    }
    if (!containerEnabled()) {
        clearContainerStatus();
        co_return;
    }
    if (containerBackendMode() == ContainerBackendMode::api) {
        QCoro::Task<> health = refreshContainerAPIServiceHealth(generation);
        co_await health;
        co_return;
    }
    setContainerAPIServiceHealth(ContainerAPIServiceHealth::unknown());
    if (!containerRuntimeLocation()) {
        clearContainerStatus();
        co_return;
    }
    QPointer<AppState> self(this);
    std::optional<std::string> version;
    // Separates a missing command from one that failed. An error text holding "command not found"
    // marks containers unavailable; one such as "permission denied" leaves this false, so
    // containers become available with no version.
    bool commandNotFound = false;
    auto work = offMain(*dependencies_.workerPool, [] { return ContainerCLI::run({"--version"}); });
    try {
        version = co_await work;
    } catch (const CommandExecutionError& error) {
        commandNotFound = error.stderrText().find("command not found") != std::string::npos;
    } catch (const std::exception&) {
        // Any other failure still counts as an installed runtime that answered badly.
    }
    if (!self || startStopped(generation)) {
        co_return;
    }
    if (commandNotFound) {
        setContainerVersion(std::nullopt);
        setSystemStatus(std::nullopt);
        markContainerUnavailable();
        co_return;
    }
    setContainerVersion(version ? std::optional<std::string>(trimmingWhitespaceAndNewlines(*version)) : std::nullopt);
    // Comes before the status is loaded, so the pages need not wait for the second command, and a
    // failed status read does not close them again.
    markContainerAvailable();
    QCoro::Task<> status = loadSystemStatus(generation);
    co_await status;
}

QCoro::Task<> AppState::refreshDockerVersionIfNeeded(StartGeneration generation) {
    if (uiTestFixture_) {
        co_return;
    }
    // With Docker disabled or no runtime set, nothing is run and an earlier version is cleared.
    if (!dockerEnabled() || !dockerRuntimeLocation()) {
        setDockerVersion(std::nullopt);
        co_return;
    }
    QPointer<AppState> self(this);
    // Set before the work is queued, because DockerCLI::version() takes no path argument.
    DockerCLI::setDockerRuntimePath(*dockerRuntimeLocation());
    std::optional<std::string> version;
    auto work = offMain(*dependencies_.workerPool, [] { return DockerCLI::version(); });
    try {
        version = co_await work;
    } catch (const std::exception&) {
        // The version is shown only; a failure leaves it absent.
    }
    if (!self || startStopped(generation)) {
        co_return;
    }
    setDockerVersion(version ? std::optional<std::string>(trimmingWhitespaceAndNewlines(*version)) : std::nullopt);
}

QCoro::Task<> AppState::refreshDockerVersionAndStatus(StartGeneration generation) {
    QPointer<AppState> self(this);
    QCoro::Task<> version = refreshDockerVersionIfNeeded(generation);
    co_await version;
    // The pointer is tested first, since the other two calls are on the object itself. A failed
    // version read does not stop the status load; only a missing configuration, a stopped start or
    // a destroyed AppState does.
    if (!self || startStopped(generation) || !hasConfiguredDockerRuntime()) {
        co_return;
    }
    QCoro::Task<> status = loadDockerSystemStatus(generation);
    co_await status;
}

QCoro::Task<> AppState::loadDockerSystemStatus() {
    return loadDockerSystemStatus(std::nullopt);
}

QCoro::Task<> AppState::loadDockerSystemStatus(StartGeneration generation) {
    if (uiTestFixture_) {
        co_return;
    }
    // A paused engine stays paused until a Docker call succeeds again.
    if (dockerSystemStatus() && lowercased(dockerSystemStatus()->status) == "paused") {
        co_return;
    }
    QPointer<AppState> self(this);
    // With no location in the field, the path DockerCLI already has is left as it is and the
    // status is still read.
    if (dockerRuntimeLocation()) {
        DockerCLI::setDockerRuntimePath(*dockerRuntimeLocation());
    }
    QCoro::Task<std::optional<SystemStatus>> read =
        readSystemStatus(&DockerCLI::getSystemStatus, "[AppState] Error loading Docker system status: ");
    const std::optional<SystemStatus> status = co_await read;
    if (!self || startStopped(generation)) {
        co_return;
    }
    setDockerSystemStatus(status);
}

// Used by the start-up check when containers are disabled or no runtime is set. Neither case runs
// a command, so the version, status and health of an earlier check must be removed here.
void AppState::clearContainerStatus() {
    setContainerVersion(std::nullopt);
    setSystemStatus(std::nullopt);
    setContainerAPIServiceHealth(ContainerAPIServiceHealth::unknown());
    markContainerUnavailable();
}

// Hands the task over to tasks_, so a plain setter can begin a coroutine and return without
// awaiting it.
void AppState::startTask(QCoro::Task<> task) {
    tasks_.start(std::move(task));
}

} // namespace pallinor
