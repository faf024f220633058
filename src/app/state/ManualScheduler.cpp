/*
 * Keeps timers in a map keyed by a rising sequence number and fires them from advance(), on the
 * caller's stack, as the virtual clock reaches their due times. Both schedule calls store an Entry
 * and return a handle whose body erases that entry, so cancelling a timer means removing it from
 * the map. Time stands still between calls to advance().
 */
#include "app/state/ManualScheduler.h"

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace pallinor {

struct ManualScheduler::Entry {
    Duration due{0};
    Duration interval{0};
    bool repeating = false;
    Callback callback;
};

namespace {

class ManualTimerBody final : public ScheduledTimer::Body {
public:
    explicit ManualTimerBody(std::function<void()> erase)
        : erase_(std::move(erase)) {}
    ~ManualTimerBody() override { cancel(); }

    void cancel() override {
        if (erase_) {
            // Emptied before the call, so a second cancel(), or the destructor after a cancel(),
            // does nothing.
            std::exchange(erase_, nullptr)();
        }
    }

private:
    std::function<void()> erase_;
};

} // namespace

ManualScheduler::ManualScheduler(Date start)
    : start_(start)
    , entries_(std::make_shared<std::map<std::uint64_t, std::shared_ptr<Entry>>>()) {}

Date ManualScheduler::now() const {
    return Date::sinceReferenceDate(start_.timeIntervalSinceReferenceDate() +
                                    std::chrono::duration<double>(elapsed_).count());
}

ScheduledTimer ManualScheduler::scheduleOnce(Duration delay, Callback callback) {
    return schedule(delay, false, std::move(callback));
}

ScheduledTimer ManualScheduler::scheduleRepeating(Duration interval, Callback callback) {
    return schedule(interval, true, std::move(callback));
}

ScheduledTimer ManualScheduler::schedule(Duration interval, bool repeating, Callback callback) {
    const std::uint64_t sequence = nextSequence_++;
    auto entry = std::make_shared<Entry>(Entry{elapsed_ + interval, interval, repeating, std::move(callback)});
    entries_->emplace(sequence, std::move(entry));
    // Weak, so a handle that outlives the scheduler cancels nothing instead of keeping the map
    // alive. Erasing a one-shot that has already fired is harmless too.
    std::weak_ptr<std::map<std::uint64_t, std::shared_ptr<Entry>>> weakEntries = entries_;
    return ScheduledTimer(std::make_shared<ManualTimerBody>([weakEntries, sequence] {
        if (auto entries = weakEntries.lock()) {
            entries->erase(sequence);
        }
    }));
}

void ManualScheduler::advance(Duration duration) {
    const Duration end = elapsed_ + duration;
    for (;;) {
        // The earliest due timer, the oldest first among equals; a callback may add or cancel timers.
        std::optional<std::uint64_t> next;
        for (const auto& [sequence, entry] : *entries_) {
            // The strict comparison keeps the lower sequence number when two timers are due
            // together, since the map is walked in ascending order.
            if (entry->due <= end && (!next || entry->due < entries_->at(*next)->due)) {
                next = sequence;
            }
        }
        if (!next) {
            break;
        }
        // This shared copy keeps the entry alive once it is erased, here or by a callback that
        // cancels its own timer.
        std::shared_ptr<Entry> entry = entries_->at(*next);
        elapsed_ = entry->due;
        if (entry->repeating) {
            // Moved on before the callback runs: with a 2 s interval, advance(5 s) from zero fires
            // at 2 s and 4 s and leaves the timer due at 6 s. A zero interval steps by 1 ms, or
            // this loop would never end.
            entry->due += entry->interval.count() > 0 ? entry->interval : Duration(1);
        } else {
            entries_->erase(*next);
        }
        const Callback callback = entry->callback;
        callback();
    }
    elapsed_ = end;
}

std::size_t ManualScheduler::pendingTimerCount() const {
    return entries_->size();
}

} // namespace pallinor
