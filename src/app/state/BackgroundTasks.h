// BackgroundTasks: the fire-and-forget coroutines of one state object, counted, so that a test can run the
// event loop until all of them have ended. The count lives in a shared block that outlives its owner, since a
// task may still be ending after the state object is gone. A task's own failure is its own business: an
// exception that escapes one is logged and dropped. Main thread only.
//   tasks.start(checkStartupStatus());
//   BackgroundTasks::drain(tasks.counter());   // tests
#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace pallinor {

class BackgroundTasks {
public:
    struct Counter {
        int running = 0;
    };

    BackgroundTasks();

    void start(QCoro::Task<> task);
    int runningCount() const { return counter_->running; }
    const std::shared_ptr<Counter>& counter() const { return counter_; }

    // Processes events until no task of the counter runs, or until the limit has passed (a task that waits on a
    // timer of the manual scheduler never ends by itself). True when none runs.
    static bool drain(const std::shared_ptr<Counter>& counter,
                      std::chrono::milliseconds limit = std::chrono::seconds(30));

private:
    std::shared_ptr<Counter> counter_;
};

} // namespace pallinor
