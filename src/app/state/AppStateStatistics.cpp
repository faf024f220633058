// The statistics history of the Stats page and the loop that refreshes the page at the chosen interval.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppState.h"

#include "app/model/StatsHistoryMerge.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pallinor {

namespace {

constexpr int shortestStatsInterval = 5;
constexpr int longestStatsInterval = 600;

// What is left of the interval since the last refresh started: nothing once a refresh has outlasted it, and
// never more than the interval when the clock has been set back.
std::chrono::milliseconds statsRefreshWait(Date lastStart, Date now, int intervalSeconds) {
    const double elapsed = now.timeIntervalSinceReferenceDate() - lastStart.timeIntervalSinceReferenceDate();
    const double remaining = std::clamp(intervalSeconds - elapsed, 0.0, static_cast<double>(intervalSeconds));
    return std::chrono::milliseconds(std::llround(remaining * 1000.0));
}

} // namespace

void AppState::mergeStatsSnapshots(const std::vector<ContainerStatsSnapshot>& batch) {
    setStatsHistory(pallinor::mergeStatsSnapshots(statsHistory(), batch));
}

void AppState::startStatsAutoRefresh() {
    if (statsRefreshTask_) {
        return;
    }
    auto cancellation = std::make_shared<LoopCancellation>();
    statsRefreshTask_ = LoopHandle(cancellation);
    startTask(runStatsLoop(std::move(cancellation)));
}

void AppState::stopStatsAutoRefresh() {
    statsRefreshTask_.reset();
}

void AppState::setStatsUpdateInterval(int seconds) {
    const int clamped = std::clamp(seconds, shortestStatsInterval, longestStatsInterval);
    if (clamped == statsUpdateIntervalSeconds()) {
        return;
    }
    setStatsUpdateIntervalSeconds(clamped);
    if (statsRefreshTask_) {
        // The new loop's first refresh comes one new interval from now.
        statsRefreshTask_.reset();
        startStatsAutoRefresh();
    }
}

QCoro::Task<> AppState::runStatsLoop(std::shared_ptr<LoopCancellation> cancellation) {
    QPointer<AppState> self(this);
    // The interval runs from the start of one refresh to the start of the next, so the time a refresh takes
    // does not stretch it; the first refresh comes one interval after the loop's start.
    Date lastStart = dependencies_.scheduler->now();
    while (self && !cancellation->isCancelled()) {
        // Read anew each pass: a changed interval counts from the next wait.
        const std::chrono::milliseconds wait =
            statsRefreshWait(lastStart, dependencies_.scheduler->now(), statsUpdateIntervalSeconds());
        if (wait > std::chrono::milliseconds::zero()) {
            auto pause = cancellation->sleep(*dependencies_.scheduler, wait);
            co_await pause;
        }
        if (!self || cancellation->isCancelled()) {
            co_return;
        }
        lastStart = dependencies_.scheduler->now();
        QCoro::Task<> refresh = refreshCurrentMenu(true);
        co_await refresh;
    }
}

} // namespace pallinor
