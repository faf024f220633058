// LoopCancellation and LoopHandle: how the state ends one of its long-running coroutines (a loop). The coroutine
// and the handle the state keeps share one LoopCancellation; cancelling is cooperative: the coroutine asks
// isCancelled() at its checks, and a sleep awaited through sleep() ends at once when the loop is cancelled
// (resumed through the event loop, never inside cancel(), so a caller may start a new loop right after).
// The handle cancels when it is reset or destroyed, so a loop never outlives the handle that stands for it.
// Main thread only.
//   auto cancellation = std::make_shared<LoopCancellation>();
//   statsLoop_ = LoopHandle(cancellation);  startTask(runLoop(cancellation));
//   // in the loop:  auto pause = cancellation->sleep(scheduler, interval);  co_await pause;
#pragma once

#include "app/state/Scheduler.h"

#include <coroutine>
#include <memory>
#include <utility>

namespace pallinor {

class LoopCancellation {
public:
    LoopCancellation() = default;
    LoopCancellation(const LoopCancellation&) = delete;
    LoopCancellation& operator=(const LoopCancellation&) = delete;

    bool isCancelled() const { return cancelled_; }
    void cancel();

    class SleepAwaiter {
    public:
        SleepAwaiter(LoopCancellation& owner, Scheduler& scheduler, Scheduler::Duration delay)
            : owner_(owner)
            , scheduler_(scheduler)
            , delay_(delay) {}
        bool await_ready() const noexcept { return owner_.cancelled_; }
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const noexcept {}

    private:
        LoopCancellation& owner_;
        Scheduler& scheduler_;
        Scheduler::Duration delay_;
    };
    // Ends after the delay, or at once when the loop is cancelled; await it as a local. The coroutine must keep
    // its LoopCancellation alive while it sleeps.
    SleepAwaiter sleep(Scheduler& scheduler, Scheduler::Duration delay) { return {*this, scheduler, delay}; }

private:
    void wake();

    bool cancelled_ = false;
    std::coroutine_handle<> sleeper_{};
    ScheduledTimer timer_{};
};

class LoopHandle {
public:
    LoopHandle() = default;
    explicit LoopHandle(std::shared_ptr<LoopCancellation> cancellation)
        : cancellation_(std::move(cancellation)) {}
    ~LoopHandle() { reset(); }
    LoopHandle(LoopHandle&& other) noexcept = default;
    LoopHandle& operator=(LoopHandle&& other) noexcept {
        if (this != &other) {
            reset();
            cancellation_ = std::move(other.cancellation_);
        }
        return *this;
    }
    LoopHandle(const LoopHandle&) = delete;
    LoopHandle& operator=(const LoopHandle&) = delete;

    // A loop is registered.
    explicit operator bool() const { return cancellation_ != nullptr; }
    // Cancels the loop and forgets it.
    void reset() {
        if (cancellation_) {
            std::exchange(cancellation_, nullptr)->cancel();
        }
    }

private:
    std::shared_ptr<LoopCancellation> cancellation_;
};

} // namespace pallinor
