#include "ContainerXPC/Clock.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "ContainerXPC/Transport/Reactor.h"

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace ContainerXPC {
namespace {

using Transport::Reactor;

[[noreturn]] void timerFailed() {
    throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::internalError,
                                          "failed to start the XPC response timer");
}

// The timer's descriptor, watched on a loop until the timer is cancelled or destroyed.
struct BootTimerState {
    pallinor::FileDescriptor fd;
    std::uint64_t watch = 0;
};

class BootTimer : public Clock::Timer {
public:
    BootTimer(std::shared_ptr<BootTimerState> state, Reactor::Loop& loop)
        : state_(std::move(state))
        , loop_(loop) {}
    ~BootTimer() override { cancel(); }

    void cancel() override {
        // On the timer's loop, where its expiry is seen: none is seen after this.
        loop_.post([state = state_, &loop = loop_] {
            loop.unwatch(state->watch);
            state->fd.reset();
        });
    }

private:
    std::shared_ptr<BootTimerState> state_;
    Reactor::Loop& loop_;
};

class BootClock : public Clock {
public:
    std::unique_ptr<Timer> schedule(Duration delay, Callback expired) override {
        auto state = std::make_shared<BootTimerState>();
        state->fd = pallinor::FileDescriptor(::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK));
        // A zero expiry would disarm the timer instead of firing it at once.
        const auto nanoseconds = std::max<std::int64_t>(delay.count(), 1);
        itimerspec expiry{};
        expiry.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
        expiry.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
        if (!state->fd.isOpen() || ::timerfd_settime(state->fd.get(), 0, &expiry, nullptr) != 0) {
            timerFailed();
        }
        Reactor::Loop& loop = Reactor::shared().loop();
        state->watch = loop.watch(state->fd.get(), EPOLLIN,
                                  [expired = std::move(expired)](std::uint32_t) { Reactor::shared().post(expired); });
        if (state->watch == 0) {
            timerFailed();
        }
        return std::make_unique<BootTimer>(std::move(state), loop);
    }
};

} // namespace

Clock& Clock::continuous() {
    static BootClock clock;
    return clock;
}

} // namespace ContainerXPC
