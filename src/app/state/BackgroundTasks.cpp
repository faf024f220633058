/*
 * Runs each task inside a wrapper coroutine that lowers a shared count when the task ends, and
 * pumps the event loop until that count reaches zero.
 */
#include "app/state/BackgroundTasks.h"

#include "app/log/Logger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <string>
#include <utility>

namespace pallinor {

namespace {

// Both parameters are taken by value, so the coroutine frame keeps the counter and the task alive
// after start() has returned.
QCoro::Task<> runCounted(std::shared_ptr<BackgroundTasks::Counter> counter, QCoro::Task<> task) {
    try {
        co_await task;
    } catch (const std::exception& error) {
        Logger::shared().log(std::string("[AppState] Background task failed: ") + error.what());
    }
    --counter->running;
}

} // namespace

BackgroundTasks::BackgroundTasks()
    : counter_(std::make_shared<Counter>()) {}

void BackgroundTasks::start(QCoro::Task<> task) {
    // Raised first, since a QCoro task starts running at once and may reach the decrement before
    // runCounted returns.
    ++counter_->running;
    runCounted(counter_, std::move(task));
}

bool BackgroundTasks::drain(const std::shared_ptr<Counter>& counter, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    // Wakes the wait now and then so that the deadline is seen when nothing else happens.
    QTimer wake;
    wake.start(10);
    while (counter->running > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Reads the count again, so tasks that end in the last pass give true even when the limit has
    // passed.
    return counter->running == 0;
}

} // namespace pallinor
