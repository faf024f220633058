// offMain: runs one blocking core call on the dedicated worker pool and resumes the awaiting coroutine on the
// main thread with its result, or with the very exception it threw (a CommandExecutionError keeps its exit
// status: nothing is rewrapped, unlike a QFuture). The call and what it captures must be safe to use on another
// thread. The coroutine resumes through the application's event loop even when the object that started it is
// gone, so it must check its QPointer after the co_await. Bind the awaiter to a local before awaiting it: g++ 12
// destroys a temporary of a co_await statement twice.
//   auto work = offMain(pool, [] { return ContainerCLI::run({"--version"}); });
//   const std::string output = co_await work;
//   if (!self) co_return;
#pragma once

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

    OffMainAwaiter(WorkerPool& pool, Work work)
        : pool_(pool)
        , work_(std::move(work))
        , outcome_(std::make_shared<Outcome>()) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        pool_.start([work = std::move(work_), outcome = outcome_, handle]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                } else {
                    outcome->value.emplace(work());
                }
            } catch (...) {
                outcome->error = std::current_exception();
            }
            // Queued to the application object, which outlives every state object, so the coroutine always
            // resumes and frees itself.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }

    Result await_resume() {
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
    };

    WorkerPool& pool_;
    Work work_;
    std::shared_ptr<Outcome> outcome_;
};

template<class Work>
OffMainAwaiter<std::decay_t<Work>> offMain(WorkerPool& pool, Work&& work) {
    return OffMainAwaiter<std::decay_t<Work>>(pool, std::forward<Work>(work));
}

} // namespace pallinor
