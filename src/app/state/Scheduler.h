// Scheduler: the one source of time for the state layer: the clock, one-shot and repeating timers, and a sleep
// that a coroutine awaits. QtScheduler runs on QTimers of the main thread; ManualScheduler (tests) advances a
// virtual clock on request, so no test sleeps. Main thread only. A timer fires until its handle is cancelled or
// the last copy of the handle is dropped; callbacks run on the main thread.
//   ScheduledTimer timer = scheduler.scheduleRepeating(std::chrono::seconds(5), [this] { refresh(); });
//   auto pause = scheduler.sleep(std::chrono::seconds(2));   // a local: g++ 12 destroys co_await temporaries twice
//   co_await pause;
//   timer.cancel();
#pragma once

#include "app/base/Date.h"

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

namespace pallinor {

class Scheduler;

// A running timer; copies share it. Two handles are equal when they name the same timer.
class ScheduledTimer {
public:
    class Body {
    public:
        virtual ~Body() = default;
        virtual void cancel() = 0;
    };

    ScheduledTimer() = default;
    explicit ScheduledTimer(std::shared_ptr<Body> body)
        : body_(std::move(body)) {}

    void cancel() const {
        if (body_) {
            body_->cancel();
        }
    }
    friend bool operator==(const ScheduledTimer&, const ScheduledTimer&) = default;

private:
    std::shared_ptr<Body> body_;
};

class Scheduler {
public:
    using Duration = std::chrono::milliseconds;
    using Callback = std::function<void()>;

    virtual ~Scheduler() = default;

    // The wall-clock time of the application's dates (lastRefreshDate, sample stamps).
    virtual Date now() const = 0;
    // The timer ends by itself after firing once.
    virtual ScheduledTimer scheduleOnce(Duration delay, Callback callback) = 0;
    virtual ScheduledTimer scheduleRepeating(Duration interval, Callback callback) = 0;

    // Awaited (as a local), resumes on the main thread after the delay. The sleeping coroutine holds the timer.
    class SleepAwaiter {
    public:
        SleepAwaiter(Scheduler& scheduler, Duration delay)
            : scheduler_(scheduler)
            , delay_(delay) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            timer_ = scheduler_.scheduleOnce(delay_, [handle] { handle.resume(); });
        }
        void await_resume() const noexcept {}

    private:
        Scheduler& scheduler_;
        Duration delay_;
        ScheduledTimer timer_;
    };
    SleepAwaiter sleep(Duration delay) { return SleepAwaiter(*this, delay); }
};

} // namespace pallinor
