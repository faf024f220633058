#include "app/state/BackgroundTasks.h"

#include "app/model/Logger.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <exception>
#include <string>
#include <thread>
#include <utility>

namespace pallinor {

namespace {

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
    ++counter_->running;
    runCounted(counter_, std::move(task));
}

bool BackgroundTasks::drain(const std::shared_ptr<Counter>& counter, int maximumRounds) {
    for (int round = 0; counter->running > 0 && round < maximumRounds; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (counter->running > 0) {
            // Work on the pool needs a moment before it posts its result back.
            std::this_thread::yield();
        }
    }
    return counter->running == 0;
}

} // namespace pallinor
