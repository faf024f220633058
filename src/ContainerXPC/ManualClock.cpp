/*
 * Keeps simulated time and a map of callbacks ordered by due time, all under one mutex shared with
 * the timers handed out. Scheduling, cancelling and advancing signal the condition that waiting
 * tests sleep on.
 */
#include "ContainerXPC/ManualClock.h"

namespace ContainerXPC {
namespace {

class ManualTimer : public Clock::Timer {
public:
    using Remove = std::function<void()>;
    explicit ManualTimer(Remove remove)
        : remove_(std::move(remove)) {}
    void cancel() override { remove_(); }

private:
    Remove remove_;
};

} // namespace

std::unique_ptr<Clock::Timer> ManualClock::schedule(Duration delay, Callback expired) {
    std::lock_guard lock(state_->mutex);
    const std::uint64_t id = state_->nextId++;
    // Timers due at the same moment keep the order they were scheduled in.
    state_->timers.emplace(state_->now + delay, std::make_pair(id, std::move(expired)));
    state_->changed.notify_all();
    // The weak reference lets a timer outlive its clock: cancelling then does nothing.
    return std::make_unique<ManualTimer>([weak = std::weak_ptr<State>(state_), id] {
        auto state = weak.lock();
        if (!state) {
            return;
        }
        std::lock_guard stateLock(state->mutex);
        // Matches by id because due times can repeat; a timer that already ran is simply not
        // found.
        std::erase_if(state->timers, [id](const auto& entry) { return entry.second.first == id; });
        state->changed.notify_all();
    });
}

void ManualClock::advance(Duration by) {
    std::unique_lock lock(state_->mutex);
    const Duration target = state_->now + by;
    while (!state_->timers.empty() && state_->timers.begin()->first <= target) {
        auto due = state_->timers.extract(state_->timers.begin());
        // Time stops at each due moment, so advancing 10s past a timer due at 4s whose callback
        // schedules another 5s runs that one too, at 9s.
        state_->now = due.key();
        lock.unlock();
        due.mapped().second(); // outside the lock: the callback may schedule or cancel
        lock.lock();
    }
    state_->now = target;
    state_->changed.notify_all();
}

Clock::Duration ManualClock::now() const {
    std::lock_guard lock(state_->mutex);
    return state_->now;
}

std::size_t ManualClock::waitingTimers() const {
    std::lock_guard lock(state_->mutex);
    return state_->timers.size();
}

bool ManualClock::waitForTimers(std::size_t count) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::minutes(1), [&] { return state_->timers.size() >= count; });
}

} // namespace ContainerXPC
