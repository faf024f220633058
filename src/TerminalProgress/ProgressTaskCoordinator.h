// ProgressTaskCoordinator: lets an operation of several stages silence the progress of a stage it has left. Each
// stage starts a task and reports through handler(task, report), which forwards a batch only while that task is
// the coordinator's current one; finish() silences them all. The current task is read and written under a mutex
// that is never held while a batch is forwarded, so a batch that passed its check is still delivered when another
// task starts meanwhile. Thread-safe; none of the calls fails. Made shared: tasks and handlers keep it alive.
//   auto coordinator = ProgressTaskCoordinator::make();
//   fetch(ProgressTaskCoordinator::handler(coordinator->startTask(), report));
//   unpack(ProgressTaskCoordinator::handler(coordinator->startTask(), report));
//   coordinator->finish();
#pragma once

#include "TerminalProgress/ProgressUpdateEvent.h"
#include "app/base/UUID.h"

#include <memory>
#include <mutex>
#include <optional>

namespace TerminalProgress {

class ProgressTaskCoordinator;

// One stage's task: a random id and the coordinator that started it. Equal by id alone.
struct ProgressTask {
    pallinor::UUID id;
    std::shared_ptr<ProgressTaskCoordinator> coordinator;

    // True while the coordinator's current task has this id.
    bool isCurrent() const;

    friend bool operator==(const ProgressTask& left, const ProgressTask& right) { return left.id == right.id; }
};

class ProgressTaskCoordinator : public std::enable_shared_from_this<ProgressTaskCoordinator> {
public:
    static std::shared_ptr<ProgressTaskCoordinator> make();
    ProgressTaskCoordinator(const ProgressTaskCoordinator&) = delete;
    ProgressTaskCoordinator& operator=(const ProgressTaskCoordinator&) = delete;

    // A new task with a fresh id, now the current one.
    ProgressTask startTask();
    // No task is current from now on.
    void finish();

    std::optional<ProgressTask> currentTask() const;
    // Writes a task back as the current one (or none); only its id is kept, so no cycle holds the coordinator.
    void setCurrentTask(const std::optional<ProgressTask>& task);

    // A handler that passes each batch unchanged to `report` while `task` is current and drops it otherwise.
    // An empty `report` gives an empty handler.
    static ProgressUpdateHandler handler(const ProgressTask& task, ProgressUpdateHandler report);

private:
    friend struct ProgressTask;

    ProgressTaskCoordinator() = default;

    bool isCurrent(const pallinor::UUID& id) const;

    mutable std::mutex mutex_;
    std::optional<pallinor::UUID> currentTaskID_;
};

} // namespace TerminalProgress
