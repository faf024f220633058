// offMain: runs one blocking core call on the dedicated worker pool and resumes the awaiting coroutine on the
// main thread with its result, or with the very exception it threw (a CommandExecutionError keeps its exit
// status: nothing is rewrapped, unlike a QFuture). The call and what it captures must be safe to use on another
// thread. The coroutine resumes through the application's event loop even when the object that started it is
// gone, so it must check its QPointer after the co_await. A job that the pool's stopJobs() reached before it
// ended resumes with JobStoppedError whatever it returned or threw: what a stopped command left is no result and
// no failure of its own. A user command that may run without end goes to the long lane (WorkerPool.h). Bind
// the awaiter to a local before awaiting it: g++ 12 destroys a temporary of a co_await statement twice.
//   auto work = offMain(pool, [] { return ContainerCLI::run({"--version"}); });
//   const std::string output = co_await work;
//   if (!self) co_return;
#pragma once

#include "app/process/JobStop.h"
#include "app/state/WorkerPool.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace pallinor {

template<class Work>
class OffMainAwaiter {
public:
    using Result = std::invoke_result_t<Work&>;

    OffMainAwaiter(WorkerPool& pool, Work work, WorkerPool::Lane lane)
        : pool_(pool)
        , work_(std::move(work))
        , lane_(lane)
        , outcome_(std::make_shared<Outcome>()) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        pool_.start(
            [work = std::move(work_), outcome = outcome_, handle]() mutable {
                try {
                    if constexpr (std::is_void_v<Result>) {
                        work();
                    } else {
                        outcome->value.emplace(work());
                    }
                } catch (...) {
                    outcome->error = std::current_exception();
                }
                outcome->stopped = currentJobStopToken().stop_requested();
                // Queued to the application object, which outlives every state object, so the coroutine always
                // resumes and frees itself.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
            },
            lane_);
    }

    Result await_resume() {
        if (outcome_->stopped) {
            throw JobStoppedError();
        }
        if (outcome_->error) {
            std::rethrow_exception(outcome_->error);
        }
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*outcome_->value);
        }
    }

private:
    struct VoidValue {};
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<Result>, VoidValue, Result>> value;
        std::exception_ptr error;
        bool stopped = false;
    };

    WorkerPool& pool_;
    Work work_;
    WorkerPool::Lane lane_;
    std::shared_ptr<Outcome> outcome_;
};

template<class Work>
OffMainAwaiter<std::decay_t<Work>> offMain(WorkerPool& pool, Work&& work,
                                           WorkerPool::Lane lane = WorkerPool::Lane::shortCall) {
    return OffMainAwaiter<std::decay_t<Work>>(pool, std::forward<Work>(work), lane);
}

} // namespace pallinor
