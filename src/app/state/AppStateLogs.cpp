// The logs panel: opening it on a container or a machine, the one-shot fetch, the follow through a
// ChunkStreamFollower kept in logsTask_ (shared with the system-log window), and closing it. Each open, refresh
// and close numbers a new request; a fetch that finishes after a newer one started writes nothing, so a slow
// fetch for one container never fills the panel of the next.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppState.h"

#include "app/docker/DockerCLI.h"
#include "app/state/FailureDescription.h"
#include "app/state/OffMain.h"

#include <QPointer>

namespace pallinor {

void AppState::showLogs(const std::string& id) {
    openLogsPanel(id, LogResource::container);
}

void AppState::showMachineLogs(const std::string& id) {
    openLogsPanel(id, LogResource::machine);
}

void AppState::openLogsPanel(std::string id, LogResource resource) {
    setShowCommandPanel(false);
    logResource_ = resource;
    setLogsContainerID(std::move(id));
    setShowLogsPanel(true);
    if (uiTestFixture_) {
        return;
    }
    ++logsRequest_;
    setLogsOutput({});
    startTask(refreshLogs());
}

void AppState::toggleFollowLogs() {
    setFollowLogs(!followLogs());
    startTask(refreshLogs());
}

void AppState::setLogsMode(LogsMode mode) {
    AppStateFields::setLogsMode(mode);
    startTask(refreshLogs());
}

void AppState::closeLogs() {
    setShowLogsPanel(false);
    logsTask_.reset();
    ++logsRequest_;
    setLogsContainerID(std::nullopt);
    setLogsOutput({});
    logResource_ = LogResource::container;
}

QCoro::Task<> AppState::refreshLogs() {
    if (!logsContainerID() || uiTestFixture_) {
        co_return;
    }
    logsTask_.reset();
    const std::uint64_t request = ++logsRequest_;
    const std::string id = *logsContainerID();
    if (followLogs()) {
        startFollowingLogs(id);
        co_return;
    }
    const bool boot = logsMode() == LogsMode::boot;
    std::optional<ContainerRow> row;
    if (logResource_ == LogResource::container) {
        row = containerRow(id);
        if (!row) {
            setIsLoadingLogs(false);
            co_return;
        }
    }
    QPointer<AppState> self(this);
    setIsLoadingLogs(true);
    ++logsFetchesRunning_;
    std::string text;
    try {
        if (row) {
            QCoro::Task<std::string> fetch = fetchRuntimeContainerLogs(*row, boot);
            text = co_await fetch;
        } else {
            auto fetch = offMain(*dependencies_.workerPool, [backend = actionBackend(), id, boot] {
                return backend->fetchMachineLogs(id, boot);
            });
            text = co_await fetch;
        }
    } catch (...) {
        text = "Error: " + describeFailure(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    --logsFetchesRunning_;
    if (request == logsRequest_) {
        setLogsOutput(std::move(text));
        setIsLoadingLogs(false);
    } else if (logsFetchesRunning_ == 0) {
        setIsLoadingLogs(false);
    }
}

void AppState::startFollowingLogs(const std::string& id) {
    setLogsOutput({});
    setIsLoadingLogs(false);
    const bool boot = logsMode() == LogsMode::boot;
    std::function<ChunkStream()> open;
    if (logResource_ == LogResource::machine) {
        open = [backend = actionBackend(), id, boot] { return backend->streamMachineLogs(id, boot, true); };
    } else {
        const std::optional<ContainerRow> row = containerRow(id);
        if (!row) {
            return; // the panel stays empty
        }
        if (row->creatorCommand == ObjectCreatorCommand::docker) {
            // Docker's log has no boot part: the mode is not passed.
            open = [id] { return DockerCLI::streamContainerLogs(id, false, true); };
        } else {
            open = [backend = actionBackend(), id, boot] { return backend->streamContainerLogs(id, boot, true); };
        }
    }
    auto follower = std::make_shared<ChunkStreamFollower>();
    logsTask_ = FollowerHandle(follower);
    followTasks_.start(followStream(follower, std::move(open), &AppStateFields::appendLogsOutput));
}

QCoro::Task<> AppState::followStream(std::shared_ptr<ChunkStreamFollower> follower,
                                     std::function<ChunkStream()> open,
                                     void (AppStateFields::*append)(const ChunkBatch&)) {
    QPointer<AppState> self(this);
    auto opening = offMain(*dependencies_.workerPool, std::move(open));
    std::optional<ChunkStream> stream;
    try {
        stream = co_await opening;
    } catch (...) {
        // The log streams report their own failures as text; nothing else is expected here.
    }
    if (!self || !stream || follower->isCancelled()) {
        co_return; // the stream goes with this frame, which ends it
    }
    follower->follow(std::move(*stream));
    while (true) {
        auto piece = follower->next();
        std::optional<ChunkBatch> chunks;
        try {
            chunks = co_await piece;
        } catch (...) {
            co_return;
        }
        if (!self || !chunks || follower->isCancelled()) {
            co_return;
        }
        (this->*append)(*chunks);
    }
}

} // namespace pallinor
