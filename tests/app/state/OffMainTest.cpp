#include "app/state/OffMain.h"
#include "app/process/CommandExecutionError.h"
#include "app/state/BackgroundTasks.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace pallinor {
namespace {

struct Outcome {
    std::optional<std::string> value;
    std::optional<int> exitCode;
    bool workerThread = false;
    bool resumedOnMainThread = false;
};

QCoro::Task<> runFailingCommand(WorkerPool& pool, Outcome& outcome) {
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

TEST(OffMainTest, CarriesTheCommandErrorBackWithItsExitStatus) {
    WorkerPool pool(1);
    Outcome outcome;
    BackgroundTasks tasks;
    tasks.start(runFailingCommand(pool, outcome));
    ASSERT_TRUE(BackgroundTasks::drain(tasks.counter()));
    EXPECT_EQ(outcome.exitCode, 7);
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
    owner.reset();
    release->store(true);
    ASSERT_TRUE(BackgroundTasks::drain(tasks.counter()));
    EXPECT_FALSE(*touched);
}

} // namespace
} // namespace pallinor
