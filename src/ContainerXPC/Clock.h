// Clock: where the message layer's time-outs wait. continuous() counts on CLOCK_BOOTTIME, which keeps counting
// while the machine sleeps, with one timerfd per waiting timer on the reactor; its callbacks run on the pool.
// ManualClock (ManualClock.h) is the tests' clock. A timer's callback runs at most once; cancel() may race with
// it, so a callback checks for itself whether its work is still wanted. Thread-safe.
//   auto timer = Clock::continuous().schedule(std::chrono::seconds(60), [state] { state->timeOut(); });
//   timer->cancel();
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace ContainerXPC {

class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using Callback = std::function<void()>;

    class Timer {
    public:
        virtual ~Timer() = default;
        virtual void cancel() = 0;
    };

    virtual ~Clock() = default;
    // Throws ContainerRuntimeError internalError when no timer can be made (out of descriptors).
    virtual std::unique_ptr<Timer> schedule(Duration delay, Callback expired) = 0;

    static Clock& continuous();
};

} // namespace ContainerXPC
