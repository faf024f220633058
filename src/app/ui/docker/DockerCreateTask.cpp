/*
 * Awaits the given create task inside a coroutine whose frame owns both the task and the callback,
 * then calls the callback.
 */
#include "app/ui/docker/DockerCreateTask.h"

#include "app/ui/kit/ScreenTasks.h"

#include <utility>

namespace pallinor {

namespace {

QCoro::Task<> createThenClose(QCoro::Task<> create, std::function<void()> close) {
    co_await create;
    close();
}

} // namespace

void startDockerCreateTask(QCoro::Task<> create, std::function<void()> close) {
    startScreenTask(createThenClose(std::move(create), std::move(close)));
}

} // namespace pallinor
