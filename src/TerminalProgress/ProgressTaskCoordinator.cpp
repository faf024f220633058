/*
 * Tracks which stage may report by keeping just the current task's id. A handler compares its own
 * task's id with it for each batch, so starting another task or finishing silences older handlers
 * without touching them.
 */
#include "TerminalProgress/ProgressTaskCoordinator.h"

#include <utility>

namespace TerminalProgress {

bool ProgressTask::isCurrent() const {
    return coordinator && coordinator->isCurrent(id);
}

std::shared_ptr<ProgressTaskCoordinator> ProgressTaskCoordinator::make() {
    // The constructor is private, so std::make_shared cannot reach it; shared ownership is
    // required because startTask and currentTask call shared_from_this.
    return std::shared_ptr<ProgressTaskCoordinator>(new ProgressTaskCoordinator());
}

ProgressTask ProgressTaskCoordinator::startTask() {
    ProgressTask task{pallinor::UUID::random(), shared_from_this()};
    std::lock_guard lock(mutex_);
    currentTaskID_ = task.id;
    return task;
}

void ProgressTaskCoordinator::finish() {
    std::lock_guard lock(mutex_);
    currentTaskID_.reset();
}

std::optional<ProgressTask> ProgressTaskCoordinator::currentTask() const {
    std::lock_guard lock(mutex_);
    if (!currentTaskID_) {
        return std::nullopt;
    }
    // In a const method shared_from_this yields a pointer to const, while a task holds a mutable
    // one.
    return ProgressTask{*currentTaskID_, std::const_pointer_cast<ProgressTaskCoordinator>(shared_from_this())};
}

void ProgressTaskCoordinator::setCurrentTask(const std::optional<ProgressTask>& task) {
    std::lock_guard lock(mutex_);
    currentTaskID_ = task ? std::optional(task->id) : std::nullopt;
}

bool ProgressTaskCoordinator::isCurrent(const pallinor::UUID& id) const {
    std::lock_guard lock(mutex_);
    // An empty optional equals no id, so nothing is current after finish().
    return currentTaskID_ == id;
}

ProgressUpdateHandler ProgressTaskCoordinator::handler(const ProgressTask& task, ProgressUpdateHandler report) {
    if (!report) {
        return {};
    }
    return [task, report = std::move(report)](std::vector<ProgressUpdateEvent> batch) {
        // The check and the call are two steps: the lock is not held while the batch is delivered.
        if (task.isCurrent()) {
            report(std::move(batch));
        }
    };
}

} // namespace TerminalProgress
