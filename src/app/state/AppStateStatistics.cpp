// The statistics history of the Stats page and the loop that refreshes the page at the chosen interval.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppState.h"

#include "app/model/StatsHistoryMerge.h"

#include <QPointer>

#include <algorithm>
#include <chrono>

namespace pallinor {

namespace {

constexpr int shortestStatsInterval = 5;
constexpr int longestStatsInterval = 600;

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
    while (self && !cancellation->isCancelled()) {
        // Read anew each pass: a changed interval counts from the next sleep.
        auto pause = cancellation->sleep(*dependencies_.scheduler, std::chrono::seconds(statsUpdateIntervalSeconds()));
        co_await pause;
        if (!self || cancellation->isCancelled()) {
            co_return;
        }
        QCoro::Task<> refresh = refreshCurrentMenu(true);
        co_await refresh;
    }
}

} // namespace pallinor
