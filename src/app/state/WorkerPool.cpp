#include "app/state/WorkerPool.h"

#include "app/process/JobStop.h"

#include <utility>

namespace pallinor {

namespace {

// Enough for every long command a user starts by hand; past it they queue.
constexpr int longCommandThreads = 64;

} // namespace

WorkerPool::WorkerPool(int shortCallThreads) {
    shortCalls_.setMaxThreadCount(shortCallThreads);
    longCommands_.setMaxThreadCount(longCommandThreads);
}

WorkerPool::~WorkerPool() {
    stopJobs();
    waitForDone();
}

std::stop_token WorkerPool::currentToken() {
    std::lock_guard lock(stopMutex_);
    return stop_.get_token();
}

void WorkerPool::start(std::function<void()> job, Lane lane) {
    // The token of the moment the job is handed in: a job still queued when stopJobs() runs is stopped too.
    QThreadPool& threads = lane == Lane::shortCall ? shortCalls_ : longCommands_;
    threads.start([job = std::move(job), token = currentToken()] {
        const JobStopScope scope(token);
        job();
    });
}

void WorkerPool::stopJobs() {
    std::stop_source stopped;
    {
        std::lock_guard lock(stopMutex_);
        stopped = std::exchange(stop_, std::stop_source());
    }
    // Outside the lock: the jobs' stop callbacks run here.
    stopped.request_stop();
}

void WorkerPool::waitForDone() {
    shortCalls_.waitForDone();
    longCommands_.waitForDone();
}

} // namespace pallinor
