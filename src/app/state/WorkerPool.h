// WorkerPool: the threads on which the state layer runs blocking core calls (command runs, socket requests,
// keychain reads), apart from Qt's global pool. offMain (OffMain.h) is the way to use it. Destroying the pool
// waits for the jobs it has started.
//   auto pool = std::make_shared<WorkerPool>(4);
#pragma once

#include <QThreadPool>

#include <functional>

namespace pallinor {

class WorkerPool {
public:
    explicit WorkerPool(int maximumThreadCount = 4);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs the job on one of the pool's threads; any thread may call it.
    void start(std::function<void()> job);
    // Blocks until every started job has ended.
    void waitForDone();

private:
    QThreadPool pool_;
};

} // namespace pallinor
