// WorkerPool: the threads on which the state layer runs blocking core calls (command runs, socket requests,
// keychain reads), apart from Qt's global pool. offMain (OffMain.h) is the way to use it.
// Two lanes: short calls (refreshes, status loads, inspections, deletions) share a few threads, while each user
// command that may run without end (a panel run, a pull, a login, a run, an export, a build's opening) gets a
// thread of its own from the long lane, so no number of those ever holds back a refresh, nor one another.
// Every job runs under the pool's current stop token (JobStop.h): stopJobs() ends the jobs started so far (their
// commands are terminated, their requests aborted) and later jobs run under a fresh token. Destroying the pool
// stops its jobs and waits for them.
//   auto pool = std::make_shared<WorkerPool>(4);
//   pool->start([] { ContainerCLI::run({"pull", reference}); }, WorkerPool::Lane::longCommand);
#pragma once

#include <QThreadPool>

#include <functional>
#include <mutex>
#include <stop_token>

namespace pallinor {

class WorkerPool {
public:
    enum class Lane { shortCall, longCommand };

    explicit WorkerPool(int shortCallThreads = 4);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs the job on a thread of the lane; any thread may call it. The job reads its token with
    // currentJobStopToken().
    void start(std::function<void()> job, Lane lane = Lane::shortCall);
    // Asks every job started so far to stop; returns at once. Any thread.
    void stopJobs();
    // Blocks until every started job has ended.
    void waitForDone();

private:
    std::stop_token currentToken();

    QThreadPool shortCalls_;
    QThreadPool longCommands_;
    std::mutex stopMutex_;
    std::stop_source stop_;
};

} // namespace pallinor
