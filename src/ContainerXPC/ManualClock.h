// ManualClock: a Clock that moves only when a test advances it. advance() runs the callbacks of the timers it
// passes, in the order they fall due, on the calling thread; waitForTimers() lets a test wait until a sender on
// another thread has started its time-out. Thread-safe.
//   ManualClock clock;
//   XPCClient client(service, clock);
//   ASSERT_TRUE(clock.waitForTimers(1));
//   clock.advance(std::chrono::seconds(60));   // the send fails with its time-out
#pragma once

#include "ContainerXPC/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

namespace ContainerXPC {

class ManualClock : public Clock {
public:
    std::unique_ptr<Timer> schedule(Duration delay, Callback expired) override;

    void advance(Duration by);
    Duration now() const;
    std::size_t waitingTimers() const;
    // Blocks until at least `count` timers wait; false when that takes longer than a minute of real time.
    bool waitForTimers(std::size_t count) const;

private:
    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        Duration now{0};
        std::uint64_t nextId = 0;
        std::multimap<Duration, std::pair<std::uint64_t, Callback>> timers;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace ContainerXPC
