/*
 * Checks that work handed to a WorkerPool runs off the main thread and that the awaiting coroutine
 * gets its value, its exception or a stop back on the main thread. Small coroutines write what
 * they saw into objects owned by the test; BackgroundTasks starts them and drain turns them to
 * completion before the test reads those objects. Where timing matters, a shared atomic holds a
 * job at a known point, so the test can stop the pool or delete the owner while the coroutine is
 * surely suspended.
 */
#include "app/state/OffMain.h"
#include "app/process/CommandExecutionError.h"
#include "app/process/JobStop.h"
#include "app/state/BackgroundTasks.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace pallinor {
namespace {

struct Outcome {
    std::optional<std::string> value;
    std::optional<int> exitCode;
    bool workerThread = false;
    bool resumedOnMainThread = false;
};

QCoro::Task<> runFailingCommand(WorkerPool& pool, Outcome& outcome) {
    // The job throws on the worker, yet the exception surfaces at co_await, which is why only that
    // line needs the try.
    auto work = offMain(pool, []() -> int { throw CommandExecutionError("container --version", 7, "boom\n"); });
    try {
        co_await work;
    } catch (const CommandExecutionError& error) {
        outcome.exitCode = error.exitCode();
        outcome.value = error.what();
    }
    outcome.resumedOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
}

QCoro::Task<> runValue(WorkerPool& pool, Outcome& outcome) {
    const std::thread::id mainThread = std::this_thread::get_id();
    auto threadWork = offMain(pool, [] { return std::this_thread::get_id(); });
    const std::thread::id workerThread = co_await threadWork;
    outcome.workerThread = workerThread != mainThread;
    auto valueWork = offMain(pool, [] { return std::string("done"); });
    outcome.value = co_await valueWork;
    outcome.resumedOnMainThread = std::this_thread::get_id() == mainThread;
}

// The shape of every member coroutine: the owner may be gone by the time the work ends.
QCoro::Task<> touchOwnerAfterWork(WorkerPool& pool, QObject* owner, std::shared_ptr<bool> touched,
                                  std::shared_ptr<std::atomic<bool>> release) {
    // Qt clears a QPointer when its object is destroyed, so it has to be taken here, before the
    // suspension, while the owner still exists.
    QPointer<QObject> self(owner);
    auto work = offMain(pool, [release] {
        while (!release->load()) {
            std::this_thread::yield();
        }
    });
    co_await work;
    if (!self) {
        co_return;
    }
    self->setObjectName("touched");
    *touched = true;
}

// A job that runs until its token stops, then returns a value that must never reach the coroutine; `running`
// counts the jobs on a worker right now.
QCoro::Task<> runUntilStopped(WorkerPool& pool, WorkerPool::Lane lane, std::shared_ptr<std::atomic<int>> running,
                              std::string& seen) {
    auto work = offMain(
        pool,
        [running] {
            // The count goes up only once a worker has the job, so a test waiting on it knows the
            // stop will hit a running job and not a queued one.
            ++*running;
            while (!currentJobStopToken().stop_requested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            --*running;
            return std::string("a result after the stop");
        },
        lane);
    try {
        // Had the result come through, seen would hold the job's string; the stop arrives as an
        // exception before the assignment.
        seen = co_await work;
    } catch (const JobStoppedError& error) {
        seen = error.what();
    }
}

// Each round handles events for up to 10 ms, and the condition is read once more at the end, so
// one met in the last round still counts after the 20 seconds.
bool processEventsUntil(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

TEST(OffMainTest, AJobThePoolStopsResumesWithTheStopNotWithItsResult) {
    WorkerPool pool(1);
    auto running = std::make_shared<std::atomic<int>>(0);
    std::string seen;
    BackgroundTasks tasks;
    tasks.start(runUntilStopped(pool, WorkerPool::Lane::shortCall, running, seen));
    ASSERT_TRUE(processEventsUntil([&] { return running->load() == 1; }));
    pool.stopJobs();
    ASSERT_TRUE(BackgroundTasks::drain(tasks.counter()));
    EXPECT_EQ(seen, "The operation was stopped.");

    // A job handed in after the stop runs under a fresh token.
    Outcome outcome;
    tasks.start(runValue(pool, outcome));
    ASSERT_TRUE(BackgroundTasks::drain(tasks.counter()));
    EXPECT_EQ(outcome.value, "done");
}

TEST(OffMainTest, LongCommandsEachHaveAThreadAndNeverHoldBackAShortCall) {
    WorkerPool pool(1);
    auto running = std::make_shared<std::atomic<int>>(0);
    std::vector<std::string> seen(3);
    BackgroundTasks longCommands;
    for (std::string& text : seen) {
        longCommands.start(runUntilStopped(pool, WorkerPool::Lane::longCommand, running, text));
    }
    // No job counts itself out before the stop, so a count of 3 means three threads are running at
    // once on a pool built with 1.
    ASSERT_TRUE(processEventsUntil([&] { return running->load() == 3; }));
    Outcome outcome;
    BackgroundTasks shortCall;
    shortCall.start(runValue(pool, outcome));
    ASSERT_TRUE(BackgroundTasks::drain(shortCall.counter()));
    EXPECT_EQ(outcome.value, "done");

    pool.stopJobs();
    ASSERT_TRUE(BackgroundTasks::drain(longCommands.counter()));
    EXPECT_EQ(seen, std::vector<std::string>(3, "The operation was stopped."));
}

TEST(OffMainTest, CarriesTheCommandErrorBackWithItsExitStatus) {
    WorkerPool pool(1);
    Outcome outcome;
    BackgroundTasks tasks;
    tasks.start(runFailingCommand(pool, outcome));
    ASSERT_TRUE(BackgroundTasks::drain(tasks.counter()));
    EXPECT_EQ(outcome.exitCode, 7);
    // The error was thrown with a newline after the word; what() gives it trimmed.
    EXPECT_EQ(outcome.value, "boom");
    EXPECT_TRUE(outcome.resumedOnMainThread);
}

TEST(OffMainTest, RunsOnAWorkerAndResumesOnTheMainThread) {
    WorkerPool pool(1);
    Outcome outcome;
    BackgroundTasks tasks;
    tasks.start(runValue(pool, outcome));
    ASSERT_TRUE(BackgroundTasks::drain(tasks.counter()));
    EXPECT_EQ(outcome.value, "done");
    EXPECT_TRUE(outcome.workerThread);
    EXPECT_TRUE(outcome.resumedOnMainThread);
}

TEST(OffMainTest, AnOwnerDeletedWhileTheTaskIsSuspendedIsNotTouched) {
    WorkerPool pool(1);
    auto touched = std::make_shared<bool>(false);
    auto release = std::make_shared<std::atomic<bool>>(false);
    BackgroundTasks tasks;
    auto owner = std::make_unique<QObject>();
    tasks.start(touchOwnerAfterWork(pool, owner.get(), touched, release));
    // The job spins until release is set, so the owner is gone before the coroutine can resume; in
    // the other order it might still find the owner.
    owner.reset();
    release->store(true);
    ASSERT_TRUE(BackgroundTasks::drain(tasks.counter()));
    EXPECT_FALSE(*touched);
}

} // namespace
} // namespace pallinor
