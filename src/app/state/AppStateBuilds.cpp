// Image builds of both runtimes and their live history: each build is a session of the BuildHistoryBook, its
// stream read through a ChunkStreamFollower kept per session, its output moved into the published records by a
// 2-second flush loop, and its cancel action (handed back by the stream's maker on the worker) kept until it
// ends. A session that was asked to cancel ends cancelled whatever its stream says; cancelling one never reports
// it as a success.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppState.h"

#include "app/base/UnicodeText.h"
#include "app/container/ContainerCLI.h"
#include "app/container/ContainerCLIArguments.h"
#include "app/docker/DockerCLI.h"
#include "app/log/Logger.h"
#include "app/process/CommandExecutionError.h"
#include "app/state/DockerSocketAccessError.h"
#include "app/state/FailureDescription.h"
#include "app/state/OffMain.h"

#include <QPointer>

#include <chrono>

namespace pallinor {

namespace {

constexpr std::chrono::seconds buildHistoryFlushInterval(2);

// Only a failed command carries an exit code of its own; any other exception, such as a refused
// socket, is recorded as 1.
std::int32_t buildExitCode(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CommandExecutionError& error) {
        return error.exitCode();
    } catch (...) {
        return 1;
    }
}

IdentifierSet imageIDs(const std::vector<ImageRow>& rows) {
    IdentifierSet ids;
    for (const ImageRow& row : rows) {
        ids.insert(row.id);
    }
    return ids;
}

// Blank names are dropped, so a tag of spaces cannot match an image and a list of blank tags
// counts as no preferred name.
std::vector<std::string> trimmedNames(const std::vector<std::string>& names) {
    std::vector<std::string> trimmed;
    for (const std::string& name : names) {
        std::string text = trimmingWhitespaceAndNewlines(name);
        if (!text.empty()) {
            trimmed.push_back(std::move(text));
        }
    }
    return trimmed;
}

// Clears the flag on every path out of a build, also when it throws.
class BatchActionScope {
public:
    explicit BatchActionScope(AppState& state)
        : state_(&state) {
        state.setIsBatchActionRunning(true);
    }
    // A build can outlive the state it runs on. The QPointer turns null when the AppState is
    // destroyed, and the flag is then left alone.
    ~BatchActionScope() {
        if (state_) {
            state_->setIsBatchActionRunning(false);
        }
    }
    // A copy would clear the flag a second time, when the first of the two scopes ends.
    BatchActionScope(const BatchActionScope&) = delete;
    BatchActionScope& operator=(const BatchActionScope&) = delete;

private:
    QPointer<AppState> state_;
};

} // namespace

// Changes to the book reach the published property only through this call, so each method that
// changes a record follows up with it.
void AppState::publishBuildHistories() {
    setBuildHistories(buildHistoryBook_.records());
}

// Takes the id of any record and resolves it to its session, so cancelling one tag's record
// cancels the whole build. Nothing is marked while no cancel action is stored, which is the case
// until the stream has been opened.
void AppState::cancelBuildHistory(const std::string& historyID) {
    const std::string* session = buildHistoryBook_.sessionOf(historyID);
    if (!session) {
        return;
    }
    const std::string sessionID = *session;
    const auto action = buildCancellationActions_.find(sessionID);
    if (action == buildCancellationActions_.end()) {
        return;
    }
    if (buildHistoryBook_.requestCancellation(sessionID, dependencies_.scheduler->now())) {
        publishBuildHistories();
    }
    // The action is copied out of the map, so it stays alive even if its entry is erased while it
    // runs.
    const std::function<void()> cancel = action->second;
    cancel();
}

// Walks the followers rather than the cancel actions, because a follower is registered before the
// stream is opened and so also covers builds that have no action yet. The request stands left of
// the || so that it runs for every session; the other way round, the first true would skip the
// rest.
void AppState::cancelRunningBuilds() {
    bool marked = false;
    std::vector<std::function<void()>> cancels;
    for (const auto& session : buildFollowers_) {
        // Marked first: a build still opening ends with the stopped job, and counts as cancelled, not failed.
        marked = buildHistoryBook_.requestCancellation(session.first, dependencies_.scheduler->now()) || marked;
        if (const auto action = buildCancellationActions_.find(session.first);
            action != buildCancellationActions_.end()) {
            cancels.push_back(action->second);
        }
    }
    if (marked) {
        publishBuildHistories();
    }
    // Run after the loop, so an action that changes the session maps cannot disturb the iteration.
    for (const std::function<void()>& cancel : cancels) {
        cancel();
    }
}

// Takes its arguments by value because it runs on after its caller has moved on. It ends when it
// is cancelled, when the AppState is gone, or when none of the given records is running any more.
QCoro::Task<> AppState::runBuildHistoryFlush(std::shared_ptr<LoopCancellation> cancellation, std::string sessionID,
                                             std::vector<std::string> historyIDs) {
    QPointer<AppState> self(this);
    while (!cancellation->isCancelled()) {
        auto pause = cancellation->sleep(*dependencies_.scheduler, buildHistoryFlushInterval);
        co_await pause;
        // Both can change during the pause, so they are checked again before any member is
        // touched. The cancellation is shared and stays readable even when the AppState is gone.
        if (!self || cancellation->isCancelled()) {
            co_return;
        }
        if (buildHistoryBook_.flush(historyIDs, dependencies_.scheduler->now())) {
            publishBuildHistories();
        }
        if (!buildHistoryBook_.isAnyRunning(historyIDs)) {
            // The loop removes its own handle as its last act, so no entry is left for a build
            // that has ended.
            buildHistoryFlushTasks_.erase(sessionID);
            co_return;
        }
    }
}

QCoro::Task<> AppState::buildImage(std::string dockerfilePath, std::string contextDirectoryPath,
                                   std::vector<std::string> tags, std::vector<std::string> buildArgs) {
    BuildPlan plan{ObjectCreatorCommand::container,
                   dockerfilePath,
                   contextDirectoryPath,
                   tags,
                   ContainerCLI::makeBuildCommandString(dockerfilePath, contextDirectoryPath, tags, buildArgs),
                   {}};
    // The arguments are built here and captured by value; the body runs later on a worker and
    // touches no member.
    plan.open = [arguments = ContainerCLI::makeBuildArguments(dockerfilePath, contextDirectoryPath, tags, buildArgs)] {
        std::function<void()> cancel;
        // The callback writes to a local by reference, so the cancel action must be handed over
        // before stream() returns.
        ChunkStream stream = ContainerCLI::stream(
            arguments, [&cancel](ContainerCLI::CancelAction action) { cancel = std::move(action); });
        return OpenedBuild{std::move(stream), std::move(cancel)};
    };
    QCoro::Task<> build = runBuild(std::move(plan));
    co_await build;
}

QCoro::Task<> AppState::buildDockerImage(DockerBuildOptions options) {
    BuildPlan plan{ObjectCreatorCommand::docker,
                   options.dockerfilePath,
                   options.contextDirectoryPath,
                   options.tags,
                   DockerSocket::makeBuildCommandString(options, DockerCLI::dockerRuntimePath()),
                   {}};
    // Checked when the stream is made, after the session began, so that a refusal ends in the history.
    std::optional<std::string> location;
    // The refusal is kept as an exception and thrown again inside open, so it reaches runBuild the
    // same way as a failure to start the stream.
    std::exception_ptr refusal;
    if (dockerNavigationRestricted()) {
        refusal = std::make_exception_ptr(DockerSocketAccessError::unavailable());
    } else {
        // A location that is not set and one made of whitespace both become an empty string and
        // are refused alike.
        location = dockerSocketLocation() ? trimmingWhitespaceAndNewlines(*dockerSocketLocation()) : std::string();
        if (location->empty()) {
            refusal = std::make_exception_ptr(DockerSocketAccessError::socketLocationNotConfigured());
        }
    }
    // The location is dereferenced only after the refusal check, because it is empty when Docker
    // was already restricted.
    plan.open = [refusal, location, options] {
        if (refusal) {
            std::rethrow_exception(refusal);
        }
        DockerSocket socket(*location);
        std::function<void()> cancel;
        ChunkStream stream =
            socket.streamBuildImage(options, [&cancel](std::function<void()> action) { cancel = std::move(action); });
        return OpenedBuild{std::move(stream), std::move(cancel)};
    };
    // True only for an unconfigured socket: a location of "  " is trimmed to "", which is still a
    // present value. In the restricted case the location was never assigned, so Docker is not
    // marked unavailable a second time.
    plan.markUnavailableOnRefusal = refusal && location;
    QCoro::Task<> build = runBuild(std::move(plan));
    co_await build;
}

// Opens the session, reads the stream to its end, records one outcome, and then refreshes the
// lists before saving logs and choosing a selection. After each wait the AppState may be gone, so
// self is checked before members are used again.
QCoro::Task<> AppState::runBuild(BuildPlan plan) {
    QPointer<AppState> self(this);
    BatchActionScope batch(*this);
    const bool docker = plan.runtime == ObjectCreatorCommand::docker;
    // Copied before the build, so that images missing from this set can later be recognised as
    // new.
    const IdentifierSet previousImageIDs = imageIDs(docker ? dockerImages() : images());
    const std::vector<BuildHistoryTarget> targets =
        BuildHistoryBook::makeTargets(plan.runtime, plan.tags, plan.contextDirectoryPath);
    std::vector<std::string> historyIDs;
    for (const BuildHistoryTarget& target : targets) {
        historyIDs.push_back(target.id);
    }
    // The first record's id doubles as the session id, so makeTargets must return at least one
    // target, even without tags.
    const std::string sessionID = historyIDs.front();
    // Only an untagged build gets a fallback, since its record may have to move once the image has
    // a name.
    const std::optional<std::string> fallbackHistoryID =
        plan.tags.empty() ? std::optional<std::string>(sessionID) : std::nullopt;

    setShowLogsPanel(false);
    setShowCommandPanel(false);
    buildHistoryBook_.begin(sessionID, plan.runtime, targets, plan.invocation, dependencies_.scheduler->now());
    publishBuildHistories();
    setSelectedBuildHistoryID(sessionID);
    auto cancellation = std::make_shared<LoopCancellation>();
    buildHistoryFlushTasks_[sessionID] = LoopHandle(cancellation);
    startTask(runBuildHistoryFlush(cancellation, sessionID, historyIDs));

    // Comes after the image ids were copied and the session was begun, because this call empties
    // the Docker lists.
    if (plan.markUnavailableOnRefusal) {
        markDockerUnavailable();
    }
    auto follower = std::make_shared<ChunkStreamFollower>();
    // Registered before opening, so cancelRunningBuilds can already find the build.
    buildFollowers_[sessionID] = FollowerHandle(follower);
    std::exception_ptr failure;
    std::optional<OpenedBuild> opened;
    auto opening = offMain(*dependencies_.workerPool, std::move(plan.open), WorkerPool::Lane::longCommand);
    try {
        opened = co_await opening;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (opened) {
        // An empty function is not stored, as calling it would throw.
        if (opened->cancel) {
            buildCancellationActions_[sessionID] = std::move(opened->cancel);
        }
        follower->follow(std::move(opened->stream));
        // An empty batch ends the loop. A read that throws also leaves chunks empty, so both cases
        // reach the break and only the stored failure tells them apart.
        while (true) {
            auto piece = follower->next();
            std::optional<ChunkBatch> chunks;
            try {
                chunks = co_await piece;
            } catch (...) {
                failure = std::current_exception();
            }
            // A cancelled follower ends the build here, with no outcome recorded and no refresh.
            if (!self || follower->isCancelled()) {
                co_return;
            }
            if (!chunks) {
                break;
            }
            // Each chunk goes to all records of the session, so a build with two tags shows the
            // same output under both.
            for (const std::string& chunk : *chunks) {
                buildHistoryBook_.appendOutput(chunk, historyIDs);
            }
        }
    }

    BuildHistoryOutcome outcome = BuildCompleted{};
    if (buildHistoryBook_.isCancelled(sessionID)) {
        outcome = BuildCancelled{};
    } else if (failure) {
        const std::string description = describeFailure(failure);
        // The description joins the output, so the history shows the reason even if the stream
        // never opened.
        buildHistoryBook_.appendFailure(description, historyIDs);
        outcome = BuildFailed{buildExitCode(failure)};
        if (docker) {
            Logger::shared().log("[AppState] Docker build failed: " + description);
        }
    }
    // The cancel action is dropped before the record is completed; a later cancel request then
    // finds none and returns without marking the finished build.
    buildHistoryFlushTasks_.erase(sessionID);
    buildCancellationActions_.erase(sessionID);
    buildHistoryBook_.complete(sessionID, historyIDs, outcome, dependencies_.scheduler->now());
    publishBuildHistories();
    buildFollowers_.erase(sessionID);

    // Saving the logs and selecting the image both search the image lists, so the refresh must
    // finish first.
    QCoro::Task<> refresh = refreshCurrentMenu(true);
    co_await refresh;
    if (!self) {
        co_return;
    }
    const bool completed = std::holds_alternative<BuildCompleted>(outcome);
    // A finished Docker build proves the runtime can be reached, so the restriction is lifted if
    // Docker is enabled.
    if (docker && completed) {
        markDockerAvailable();
    }
    // Runs for failed and cancelled builds too; only the selection below needs a completed one.
    QCoro::Task<> save =
        saveBuildLogsAfterBuild(plan.dockerfilePath, plan.runtime, plan.tags, previousImageIDs, historyIDs);
    co_await save;
    if (self && completed) {
        updateBuildHistorySelectionAfterBuild(plan.runtime, plan.tags, previousImageIDs, fallbackHistoryID);
    }
}

// Picks images by the build's names first and falls back to new ones. With earlier ids {a, b},
// rows {a, b, c} and no name matching, the log is saved for c.
QCoro::Task<> AppState::saveBuildLogsAfterBuild(std::string dockerfilePath, ObjectCreatorCommand runtime,
                                                std::vector<std::string> preferredImageNames,
                                                IdentifierSet previousImageIDs, std::vector<std::string> historyIDs) {
    const std::vector<ImageRow>& rows = runtime == ObjectCreatorCommand::docker ? dockerImages() : images();
    std::vector<std::string> ids;
    for (const std::string& name : trimmedNames(preferredImageNames)) {
        for (const ImageRow& row : rows) {
            if (row.name == name) {
                ids.push_back(row.id);
                break;
            }
        }
    }
    if (ids.empty()) {
        for (const ImageRow& row : rows) {
            if (!previousImageIDs.contains(row.id)) {
                ids.push_back(row.id);
            }
        }
    }
    // The first record's output stands for the whole build. Without that record, or without any
    // image, nothing is saved.
    const auto record = historyIDs.empty() ? buildHistories().end() : buildHistories().find(historyIDs.front());
    if (record == buildHistories().end() || ids.empty()) {
        co_return;
    }
    auto saving = offMain(*dependencies_.workerPool,
                          [logs = imageBuildLogs_, ids, runtime, dockerfilePath, output = record->second.output] {
                              for (const std::string& id : ids) {
                                  // Caught per image, so one failed save does not keep the log
                                  // from the others.
                                  try {
                                      logs.saveBuildLog(id, runtime, dockerfilePath, output);
                                  } catch (...) {
                                      Logger::shared().log("[AppState] Failed to save build logs for image " + id +
                                                           ": " + describeFailure(std::current_exception()));
                                  }
                              }
                          });
    co_await saving;
}

void AppState::updateBuildHistorySelectionAfterBuild(ObjectCreatorCommand runtime,
                                                     const std::vector<std::string>& preferredImageNames,
                                                     const IdentifierSet& previousImageIDs,
                                                     const std::optional<std::string>& fallbackHistoryID) {
    // A copy, because the pointers collected in fresh refer to these rows and must survive the
    // setters below.
    const std::vector<ImageRow> rows = runtime == ObjectCreatorCommand::docker ? dockerImages() : images();
    const auto historyOf = [](const ImageRow& row) -> std::optional<std::string> {
        if (!row.creatorCommand) {
            return std::nullopt;
        }
        return BuildHistoryRecord::identifier(*row.creatorCommand, row.name);
    };
    // Names are tried in tag order, so the first tag that has an image wins. An image without a
    // creator command is still selected, with no history selected beside it.
    for (const std::string& name : trimmedNames(preferredImageNames)) {
        for (const ImageRow& row : rows) {
            if (row.name == name) {
                setSelectedImageIDs({row.id});
                setSelectedBuildHistoryID(historyOf(row));
                return;
            }
        }
    }
    std::vector<const ImageRow*> fresh;
    for (const ImageRow& row : rows) {
        if (!previousImageIDs.contains(row.id)) {
            fresh.push_back(&row);
        }
    }
    // Two or more new images would leave open which one this build made, so only a single one is
    // selected. The creator command check is what allows historyOf to be dereferenced.
    if (fresh.size() == 1 && fresh.front()->creatorCommand) {
        const std::string target = *historyOf(*fresh.front());
        // Moves an untagged build's record to the id derived from its image, so record and image
        // match from then on. Nothing moves if the ids are already equal.
        if (fallbackHistoryID && *fallbackHistoryID != target &&
            buildHistoryBook_.move(*fallbackHistoryID, target, fresh.front()->name)) {
            publishBuildHistories();
        }
        setSelectedImageIDs({fresh.front()->id});
        setSelectedBuildHistoryID(target);
        return;
    }
    // With no clear image, the build's own record is selected if it still exists.
    if (fallbackHistoryID && buildHistories().contains(*fallbackHistoryID)) {
        setSelectedBuildHistoryID(*fallbackHistoryID);
    }
}

} // namespace pallinor
