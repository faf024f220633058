/*
 * Keeps one BackgroundTasks for the whole process, created on first use, so started tasks and the
 * shared counter belong together.
 */
#include "app/ui/kit/ScreenTasks.h"

#include <utility>

namespace pallinor {

namespace {

BackgroundTasks& screenTasks() {
    static BackgroundTasks tasks;
    return tasks;
}

} // namespace

void startScreenTask(QCoro::Task<> task) {
    screenTasks().start(std::move(task));
}

const std::shared_ptr<BackgroundTasks::Counter>& screenTaskCounter() {
    return screenTasks().counter();
}

} // namespace pallinor
