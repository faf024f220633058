// Container actions: the row button, the batch start and stop, deletion, export and prune, and the routing of
// each row to the runtime that created it.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppState.h"

#include "app/base/UnicodeText.h"
#include "app/container/ContainerCLICommands.h"
#include "app/docker/DockerCLI.h"
#include "app/log/Logger.h"
#include "app/state/ActionFailure.h"
#include "app/state/OffMain.h"

#include <QPointer>

#include <utility>

namespace pallinor {

namespace {

// Anything not created by docker counts as a row of the container backend, so a further creator
// command would need its own branch in each method that calls this.
bool isDockerRow(const ContainerRow& row) {
    return row.creatorCommand == ObjectCreatorCommand::docker;
}

bool isRunning(const ContainerRow& row) {
    // Untrimmed on purpose, as the row button reads it.
    return lowercased(row.state) == "running";
}

// Two rows with the same identifier give one entry, so the result can be smaller than the row
// list.
IdentifierSet idsOf(const std::vector<ContainerRow>& rows) {
    IdentifierSet ids;
    for (const ContainerRow& row : rows) {
        ids.insert(row.id);
    }
    return ids;
}

// The separator goes in front of each part but the first: {"a", "b"} with ", " gives "a, b", one
// part comes back alone, and no parts give an empty text.
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0) {
            text += separator;
        }
        text += parts[index];
    }
    return text;
}

// An alert left out for exit status 1 still leaves a trace of what failed: "<subject>: <description>".
void logSuppressed(const std::string& actionTitle, const std::string& failureLine) {
    Logger::shared().log("[AppState] " + actionTitle + " suppressed: " + failureLine);
}

} // namespace

// Makes a new backend on each call from the mode set at that moment, so a changed mode takes
// effect with the next action. The factory's unique_ptr becomes a shared_ptr because the lambdas
// that capture it are stored in a std::function, which needs copyable callables.
std::shared_ptr<ContainerBackend> AppState::actionBackend() const {
    return dependencies_.makeBackend(containerBackendMode());
}

// Reads no member after the suspension. A caller that goes on to use the state must therefore
// check its own QPointer once this returns.
QCoro::Task<> AppState::awaitOffMain(std::function<void()> work, WorkerPool::Lane lane) {
    auto running = offMain(*dependencies_.workerPool, std::move(work), lane);
    co_await running;
}

// Gives a copy instead of the pointer, so that a caller such as exportContainer can hold the row
// across a co_await while the list changes.
std::optional<ContainerRow> AppState::containerRow(const std::string& id) const {
    const ContainerRow* row = listedContainer(id);
    return row != nullptr ? std::optional<ContainerRow>(*row) : std::nullopt;
}

// Marks are a set without counts: when two actions mark the same identifier, the first
// removeBusyContainers clears it for both. The set is copied, changed and handed back whole
// through the setter.
void AppState::addBusyContainers(const IdentifierSet& ids) {
    IdentifierSet busy = busyContainerIDs();
    busy.insert(ids.begin(), ids.end());
    setBusyContainerIDs(std::move(busy));
}

void AppState::removeBusyContainers(const IdentifierSet& ids) {
    IdentifierSet busy = busyContainerIDs();
    for (const std::string& id : ids) {
        busy.erase(id);
    }
    setBusyContainerIDs(std::move(busy));
}

// While the batch flag is set, every identifier reads as busy, also one outside the batch.
// pruneStoppedContainers relies on this, since it marks no identifiers of its own.
bool AppState::containerIsBusy(const std::string& id) const {
    return busyContainerIDs().contains(id) || isBatchActionRunning();
}

// No coroutine itself: it hands on the task of awaitOffMain. The parameter row ends with this
// call, before the work need have run, so the lambdas own a copy of the identifier.
QCoro::Task<> AppState::startRuntimeContainer(ContainerRow row) {
    if (isDockerRow(row)) {
        return awaitOffMain([id = row.id] { DockerCLI::startContainer(id); });
    }
    return awaitOffMain([backend = actionBackend(), id = row.id] { backend->startContainer(id); });
}

// Has the same signature as startRuntimeContainer, so that performBatchAction can take either as
// its operation. As a coroutine it keeps row in its frame, which is why row.id can still be read
// after the wait; a failed stop throws out of the co_await to the caller.
QCoro::Task<> AppState::stopRuntimeContainer(ContainerRow row) {
    QPointer<AppState> self(this);
    QCoro::Task<> stop = isDockerRow(row)
                             ? awaitOffMain([id = row.id] { DockerCLI::stopContainer(id); })
                             : awaitOffMain([backend = actionBackend(), id = row.id] { backend->stopContainer(id); });
    co_await stop;
    // Only a container that really stopped loses its credential servers.
    if (self) {
        awsProxyManager_->stopHelpers({row.id});
    }
}

// Splits the rows by runtime and makes at most one delete call for each. Rows c1, d1 and c2, with
// d1 from docker, give containerIDs {c1, c2} and dockerIDs {d1}. The backend goes first, and if it
// throws, the docker rows are not attempted. With no rows, neither call is made.
QCoro::Task<> AppState::deleteRuntimeContainers(std::vector<ContainerRow> rows) {
    QPointer<AppState> self(this);
    std::vector<std::string> containerIDs;
    std::vector<std::string> dockerIDs;
    std::vector<std::string> allIDs;
    for (const ContainerRow& row : rows) {
        (isDockerRow(row) ? dockerIDs : containerIDs).push_back(row.id);
        allIDs.push_back(row.id);
    }
    if (!containerIDs.empty()) {
        QCoro::Task<> deletion =
            awaitOffMain([backend = actionBackend(), containerIDs] { backend->deleteContainers(containerIDs); });
        co_await deletion;
    }
    if (!dockerIDs.empty()) {
        QCoro::Task<> deletion = awaitOffMain([dockerIDs] { DockerCLI::deleteContainers(dockerIDs); });
        co_await deletion;
    }
    // A failure of either call above has left every credential server running.
    if (self) {
        awsProxyManager_->stopHelpers(allIDs);
    }
}

// Uses the long lane so that a lengthy export does not occupy a thread meant for short calls. The
// path is copied into the lambda because this function returns before the export ends.
QCoro::Task<> AppState::exportRuntimeContainer(ContainerRow row, std::string path) {
    if (isDockerRow(row)) {
        return awaitOffMain([id = row.id, path] { DockerCLI::exportContainer(id, path); },
                            WorkerPool::Lane::longCommand);
    }
    // The container runtime exports through its command line in either backend mode.
    return awaitOffMain([id = row.id, path] { ContainerCLI::exportContainer(id, path); },
                        WorkerPool::Lane::longCommand);
}

// Calls offMain directly because awaitOffMain drops results. A failure is not caught here and
// reaches whoever awaits the task.
QCoro::Task<ExecResult> AppState::inspectRuntimeContainer(ContainerRow row) {
    if (isDockerRow(row)) {
        auto work = offMain(*dependencies_.workerPool, [id = row.id] { return DockerCLI::inspectContainer(id); });
        ExecResult result = co_await work;
        co_return result;
    }
    auto work = offMain(*dependencies_.workerPool,
                        [backend = actionBackend(), id = row.id] { return backend->inspectContainer(id); });
    ExecResult result = co_await work;
    co_return result;
}

// The boot flag goes unchanged to whichever runtime owns the row, and a failure reaches the
// awaiting caller as an exception, never as log text.
QCoro::Task<std::string> AppState::fetchRuntimeContainerLogs(ContainerRow row, bool boot) {
    if (isDockerRow(row)) {
        auto work =
            offMain(*dependencies_.workerPool, [id = row.id, boot] { return DockerCLI::fetchContainerLogs(id, boot); });
        std::string logs = co_await work;
        co_return logs;
    }
    auto work = offMain(*dependencies_.workerPool, [backend = actionBackend(), id = row.id, boot] {
        return backend->fetchContainerLogs(id, boot);
    });
    std::string logs = co_await work;
    co_return logs;
}

// The state of the row as passed in decides: running stops it, stopped starts it, and any other
// state returns before anything is marked busy.
QCoro::Task<> AppState::performPrimaryAction(ContainerRow row) {
    const bool stop = isRunning(row);
    if (!stop && !row.isStopped()) {
        co_return;
    }
    QPointer<AppState> self(this);
    addBusyContainers({row.id});
    std::optional<ActionFailure> failure;
    QCoro::Task<> action = stop ? stopRuntimeContainer(row) : startRuntimeContainer(row);
    try {
        co_await action;
    } catch (...) {
        // Has to be called inside the catch block, because it takes no argument and depends on the
        // exception being handled there.
        failure = ActionFailure::current();
    }
    // The state object may have been destroyed during the wait; from here on members are touched
    // only while self is set. The same check follows the other waits that are followed by member
    // access in this method.
    if (!self) {
        co_return;
    }
    // The list is refreshed before the busy mark goes, so the row does not become clickable while
    // it still shows its old state. After a failure there is no refresh.
    if (!failure) {
        QCoro::Task<> refresh = refreshCurrentMenu(true);
        co_await refresh;
        if (!self) {
            co_return;
        }
    } else if (failure->exitCodeOne) {
        // Exit status 1 brings no alert, only this log line; any other failure is shown to the
        // user.
        logSuppressed("Container Action", row.id + ": " + failure->description);
    } else {
        setActiveError(ErrorPresentation("Container Action Failed", failure->description));
    }
    removeBusyContainers({row.id});
}

// Runs the operation on one row after another and goes on after a failure, collecting a line for
// each failed row. The rows are taken by value because the loop refers to them across its waits.
QCoro::Task<> AppState::performBatchAction(std::vector<ContainerRow> rows, std::string actionTitle,
                                           RowOperation operation) {
    // Leaves before the batch flag is set, so a selection with no fitting row causes neither a
    // busy state nor a refresh.
    if (rows.empty()) {
        co_return;
    }
    QPointer<AppState> self(this);
    const IdentifierSet ids = idsOf(rows);
    setIsBatchActionRunning(true);
    addBusyContainers(ids);
    std::vector<std::string> lines;
    bool anyExitCodeOne = false;
    for (const ContainerRow& row : rows) {
        QCoro::Task<> action = (this->*operation)(row);
        try {
            co_await action;
        } catch (...) {
            const ActionFailure failure = ActionFailure::current();
            lines.push_back(row.id + ": " + failure.description);
            // One exit status 1 silences the alert for the whole batch: if a fails with 1 and b
            // with 125, both lines go to the log and no alert appears.
            anyExitCodeOne = anyExitCodeOne || failure.exitCodeOne;
        }
        if (!self) {
            co_return;
        }
    }
    // Unlike performPrimaryAction, the marks go before the refresh. They must be cleared with the
    // same ids that were added, whatever happened to each row.
    removeBusyContainers(ids);
    setIsBatchActionRunning(false);
    if (anyExitCodeOne) {
        for (const std::string& line : lines) {
            logSuppressed(actionTitle, line);
        }
    } else if (!lines.empty()) {
        setActiveError(ErrorPresentation(actionTitle + " Failed", joined(lines, "\n")));
    }
    QCoro::Task<> refresh = refreshCurrentMenu(false);
    co_await refresh;
}

// Rows of the selection that are not stopped are passed over without a message; the choice is made
// once, before the first start.
QCoro::Task<> AppState::startSelectedContainers() {
    std::vector<ContainerRow> rows;
    for (ContainerRow& row : selectedContainers()) {
        if (row.isStopped()) {
            rows.push_back(std::move(row));
        }
    }
    QCoro::Task<> batch = performBatchAction(std::move(rows), "Start Selected", &AppState::startRuntimeContainer);
    co_await batch;
}

// Takes only running rows, by the same test as the row button, so a row in a state between running
// and stopped is left alone.
QCoro::Task<> AppState::stopSelectedContainers() {
    std::vector<ContainerRow> rows;
    for (ContainerRow& row : selectedContainers()) {
        if (isRunning(row)) {
            rows.push_back(std::move(row));
        }
    }
    QCoro::Task<> batch = performBatchAction(std::move(rows), "Stop Selected", &AppState::stopRuntimeContainer);
    co_await batch;
}

// Deletes whatever is selected, with no filter by state. Since deleteRuntimeContainers makes one
// call per runtime, there is one failure for the whole selection instead of a line per row.
QCoro::Task<> AppState::deleteSelectedContainers() {
    QPointer<AppState> self(this);
    const std::vector<ContainerRow> rows = selectedContainers();
    // The whole selection, also identifiers whose rows have gone meanwhile.
    const IdentifierSet ids = selectedContainerIDs();
    setIsBatchActionRunning(true);
    addBusyContainers(ids);
    std::optional<ActionFailure> failure;
    QCoro::Task<> deletion = deleteRuntimeContainers(rows);
    try {
        co_await deletion;
    } catch (...) {
        failure = ActionFailure::current();
    }
    if (!self) {
        co_return;
    }
    removeBusyContainers(ids);
    setIsBatchActionRunning(false);
    if (failure && failure->exitCodeOne) {
        logSuppressed("Delete", joined({ids.begin(), ids.end()}, ", ") + ": " + failure->description);
    } else if (failure) {
        setActiveError(ErrorPresentation("Delete Failed", "Delete failed: " + failure->description));
    }
    // The selection is emptied after a failure too, so a second attempt needs a new selection.
    setSelectedContainerIDs({});
    QCoro::Task<> refresh = refreshCurrentMenu(false);
    co_await refresh;
}

// The row is looked up before the panel opens and kept, so the export goes to the runtime that
// owned it even if the list changes meanwhile. An identifier that is not listed ends the action
// silently.
QCoro::Task<> AppState::exportContainer(std::string id) {
    const std::optional<ContainerRow> row = containerRow(id);
    if (!row) {
        co_return;
    }
    QPointer<AppState> self(this);
    auto choose =
        awaitSaveFile(dependencies_.chooseSaveFile,
                      {"Export Container", "Choose a location and filename for the exported container", id + ".tar"});
    const std::optional<std::string> path = co_await choose;
    // An empty path means the user cancelled; nothing has been marked busy yet, so nothing needs
    // undoing.
    if (!self || !path) {
        co_return;
    }
    addBusyContainers({id});
    std::optional<ActionFailure> failure;
    QCoro::Task<> exporting = exportRuntimeContainer(*row, *path);
    try {
        co_await exporting;
    } catch (...) {
        failure = ActionFailure::current();
    }
    if (!self) {
        co_return;
    }
    // The same alert channel carries success and failure. Exit status 1 is not singled out here,
    // so every failed export is shown.
    setActiveError(failure ? ErrorPresentation("Export Failed", failure->description)
                           : ErrorPresentation("Export Successful", "Container exported to " + *path));
    removeBusyContainers({id});
}

// Only the container backend is asked to prune; stopped docker containers are not touched.
QCoro::Task<> AppState::pruneStoppedContainers() {
    QPointer<AppState> self(this);
    setIsBatchActionRunning(true);
    std::optional<ActionFailure> failure;
    QCoro::Task<> prune = awaitOffMain([backend = actionBackend()] { backend->pruneStoppedContainers(); });
    try {
        co_await prune;
    } catch (...) {
        failure = ActionFailure::current();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        // The dialog stays open after a failure, as only the success branch closes it.
        setActiveError(ErrorPresentation("Prune Stopped Containers Failed", failure->description));
    } else {
        setShowPruneStoppedDialog(false);
        QCoro::Task<> refresh = refreshCurrentMenu(true);
        co_await refresh;
        if (!self) {
            co_return;
        }
    }
    // Cleared last, so containers read as busy until the refreshed list is in place.
    setIsBatchActionRunning(false);
}

} // namespace pallinor
