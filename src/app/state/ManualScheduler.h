// ManualScheduler: a Scheduler for tests whose clock moves only when the test says so. advance() moves the
// virtual clock forward and fires every timer that falls due on the way, in time order (a repeating timer
// as often as its interval fits), so loops and sleeps run without waiting. Main thread only.
//   ManualScheduler scheduler(Date::sinceReferenceDate(1000));
//   scheduler.advance(std::chrono::seconds(5));   // fires what was due in those five seconds
#pragma once

#include "app/state/Scheduler.h"

#include <cstdint>
#include <map>
#include <memory>

namespace pallinor {

class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(Date start = Date::sinceReferenceDate(0));

    Date now() const override;
    ScheduledTimer scheduleOnce(Duration delay, Callback callback) override;
    ScheduledTimer scheduleRepeating(Duration interval, Callback callback) override;

    void advance(Duration duration);
    // Timers that have not been cancelled or dropped.
    std::size_t pendingTimerCount() const;

private:
    struct Entry;
    ScheduledTimer schedule(Duration interval, bool repeating, Callback callback);

    Date start_;
    Duration elapsed_{0};
    std::uint64_t nextSequence_ = 0;
    std::shared_ptr<std::map<std::uint64_t, std::shared_ptr<Entry>>> entries_;
};

} // namespace pallinor
