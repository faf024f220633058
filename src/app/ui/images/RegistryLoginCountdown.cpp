/*
 * Counts down on a repeating timer and reports through changed_. start() replaces a running timer,
 * tick() cancels it at zero and stop() ends it early.
 */
#include "app/ui/images/RegistryLoginCountdown.h"

#include <chrono>
#include <utility>

namespace pallinor {

RegistryLoginCountdown::RegistryLoginCountdown(Scheduler& scheduler, std::function<void()> changed)
    : scheduler_(scheduler)
    , changed_(std::move(changed)) {}

RegistryLoginCountdown::~RegistryLoginCountdown() {
    // The timer's callback holds a bare this, so it must not fire after destruction.
    timer_.cancel();
}

void RegistryLoginCountdown::start() {
    timer_.cancel();
    secondsRemaining_ = startSeconds;
    timer_ = scheduler_.scheduleRepeating(std::chrono::seconds(1), [this] { tick(); });
    changed_();
}

void RegistryLoginCountdown::stop(bool reset) {
    timer_.cancel();
    timer_ = {};
    // Without a reset the number stays as it was and changed_ is not called.
    if (reset) {
        secondsRemaining_ = startSeconds;
        changed_();
    }
}

void RegistryLoginCountdown::tick() {
    secondsRemaining_ -= 1;
    // The fifth tick takes 1 to 0 and ends the timer; that last step is still reported.
    if (secondsRemaining_ <= 0) {
        secondsRemaining_ = 0;
        timer_.cancel();
    }
    changed_();
}

} // namespace pallinor
