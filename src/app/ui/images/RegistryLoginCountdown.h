// RegistryLoginCountdown: the seconds a login sheet shows while a login runs, counted down from 5 by one each
// second of the scheduler's clock and never below 0. Display only: reaching 0 ends nothing; the login command's
// own limit does. One count at a time: start() begins anew. Main thread only; stopped when destroyed.
//   RegistryLoginCountdown countdown(state.scheduler(), [this] { sync(); });
//   countdown.start();
//   countdown.stop(true);   // back to 5
#pragma once

#include "app/state/Scheduler.h"

#include <functional>

namespace pallinor {

class RegistryLoginCountdown {
public:
    static constexpr int startSeconds = 5;

    // `changed` runs after every step and every reset.
    RegistryLoginCountdown(Scheduler& scheduler, std::function<void()> changed);
    ~RegistryLoginCountdown();
    RegistryLoginCountdown(const RegistryLoginCountdown&) = delete;
    RegistryLoginCountdown& operator=(const RegistryLoginCountdown&) = delete;

    void start();
    void stop(bool reset);
    int secondsRemaining() const { return secondsRemaining_; }

private:
    void tick();

    Scheduler& scheduler_;
    std::function<void()> changed_;
    int secondsRemaining_ = startSeconds;
    ScheduledTimer timer_;
};

} // namespace pallinor
