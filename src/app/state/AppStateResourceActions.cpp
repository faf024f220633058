// Machine, network and volume actions: the container runtime's through the backend of the current mode, with a
// forced page refresh after a success; Docker's networks and volumes through the bridge.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppStateDockerBridge.h"

#include "app/log/Logger.h"
#include "app/state/ActionFailure.h"

#include <QPointer>

#include <utility>

namespace pallinor {

// The backend is chosen when this is called, before the work leaves for the worker, so a later
// change of mode does not affect a call under way. The closure owns both backend and call, and a
// failure passes to the awaiting caller.
QCoro::Task<> AppState::callContainerBackend(std::function<void(ContainerBackend&)> call) {
    QCoro::Task<> running = awaitOffMain([backend = actionBackend(), call = std::move(call)] { call(*backend); });
    co_await running;
}

// The common path of the machine, network and volume actions. It answers whether the action
// succeeded; most callers drop that answer, since the failure title passed along serves to report
// a failure.
QCoro::Task<bool> AppState::runContainerResourceAction(std::function<void(ContainerBackend&)> call,
                                                       std::string failureTitle) {
    // The call is copied into the closure, and again for callContainerBackend, so it outlives this
    // statement while the action is suspended.
    QCoro::Task<bool> action = runActionThenRefresh([this, call] { return callContainerBackend(call); },
                                                    std::move(failureTitle), &AppStateFields::setIsLoading);
    const bool succeeded = co_await action;
    co_return succeeded;
}

// The identifier is captured by value here and in the actions below, because the call runs later
// on another thread.
QCoro::Task<> AppState::deleteMachine(std::string id) {
    QCoro::Task<bool> action = runContainerResourceAction(
        [id](ContainerBackend& backend) { backend.deleteMachine(id); }, "Machine Deletion Failed");
    co_await action;
}

QCoro::Task<> AppState::startMachine(std::string id) {
    QCoro::Task<bool> action = runContainerResourceAction([id](ContainerBackend& backend) { backend.startMachine(id); },
                                                          "Machine Start Failed");
    co_await action;
}

QCoro::Task<> AppState::stopMachine(std::string id) {
    QCoro::Task<bool> action =
        runContainerResourceAction([id](ContainerBackend& backend) { backend.stopMachine(id); }, "Machine Stop Failed");
    co_await action;
}

// The one action here that passes the outcome on, so its caller can tell whether the settings were
// stored.
QCoro::Task<bool> AppState::setMachineSettings(std::string id, ContainerMachineSettings settings) {
    QCoro::Task<bool> action = runContainerResourceAction(
        [id, settings](ContainerBackend& backend) { backend.setMachineSettings(id, settings); },
        "Machine Settings Failed");
    const bool stored = co_await action;
    co_return stored;
}

QCoro::Task<> AppState::deleteNetwork(std::string id) {
    QCoro::Task<bool> action = runContainerResourceAction(
        [id](ContainerBackend& backend) { backend.deleteNetwork(id); }, "Network Deletion Failed");
    co_await action;
}

QCoro::Task<> AppState::deleteVolume(std::string id) {
    QCoro::Task<bool> action = runContainerResourceAction([id](ContainerBackend& backend) { backend.deleteVolume(id); },
                                                          "Volume Deletion Failed");
    co_await action;
}

// Only reads, so it neither sets the loading state nor refreshes the page. An empty result means
// that the fetch failed, and the alert has then been raised if the state still exists.
QCoro::Task<std::optional<ContainerMachineSettings>> AppState::fetchMachineSettings(std::string id) {
    QPointer<AppState> self(this);
    auto work = offMain(*dependencies_.workerPool,
                        [backend = actionBackend(), id] { return backend->fetchMachineSettings(id); });
    try {
        ContainerMachineSettings settings = co_await work;
        co_return settings;
    } catch (...) {
        // Taken inside the handler, while the exception is still the current one. The success path
        // uses only local values, so just this path has to test the state.
        const ActionFailure failure = ActionFailure::current();
        if (self) {
            setActiveError(ErrorPresentation("Machine Settings Failed", failure.description));
        }
    }
    co_return std::nullopt;
}

// Runs one Docker change and then reloads only the list named by the member pointer, instead of
// the whole page as the container actions do. On failure there is an alert and no reload, so the
// list stays as it was.
QCoro::Task<> AppState::runDockerResourceAction(std::function<void(DockerSocket&)> call, std::string failureTitle,
                                                std::string successLogLine, QCoro::Task<> (AppState::*reload)()) {
    QPointer<AppState> self(this);
    setIsLoading(true);
    std::optional<ActionFailure> failure;
    QCoro::Task<> running = withDockerSocket(false, std::move(call));
    try {
        co_await running;
    } catch (...) {
        failure = ActionFailure::current();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        setActiveError(ErrorPresentation(failureTitle, failure->description));
    } else {
        Logger::shared().log(successLogLine);
        // Only the list that changed.
        QCoro::Task<> reloading = (this->*reload)();
        co_await reloading;
        // The reload suspends as well, so the earlier test no longer holds for the line that ends
        // loading.
        if (!self) {
            co_return;
        }
    }
    // After a success the reload has normally ended loading already; after a failure this is the
    // line that does it.
    setIsLoading(false);
}

// The options are copied into the closure, not moved, because the log line reads the name in the
// same argument list and the order of evaluation there is not fixed.
QCoro::Task<> AppState::createDockerNetwork(DockerNetworkCreateOptions options) {
    QCoro::Task<> action = runDockerResourceAction(
        [options](DockerSocket& socket) { socket.createNetwork(options); }, "Network Creation Failed",
        "[AppState] Created Docker network " + options.name + " via socket", &AppState::fetchDockerNetworks);
    co_await action;
}

QCoro::Task<> AppState::deleteDockerNetwork(std::string id) {
    QCoro::Task<> action = runDockerResourceAction(
        [id](DockerSocket& socket) { socket.deleteNetwork(id); }, "Network Deletion Failed",
        "[AppState] Deleted Docker network " + id + " via socket", &AppState::fetchDockerNetworks);
    co_await action;
}

QCoro::Task<> AppState::createDockerVolume(DockerVolumeCreateOptions options) {
    QCoro::Task<> action = runDockerResourceAction(
        [options](DockerSocket& socket) { socket.createVolume(options); }, "Volume Creation Failed",
        "[AppState] Created Docker volume " + options.name + " via socket", &AppState::fetchDockerVolumes);
    co_await action;
}

// As with the other Docker actions, the identifier serves both the call and the log line, and the
// log line is written only after a success.
QCoro::Task<> AppState::deleteDockerVolume(std::string id) {
    QCoro::Task<> action = runDockerResourceAction(
        [id](DockerSocket& socket) { socket.deleteVolume(id); }, "Volume Deletion Failed",
        "[AppState] Deleted Docker volume " + id + " via socket", &AppState::fetchDockerVolumes);
    co_await action;
}

} // namespace pallinor
