/*
 * Runs one create action as a coroutine on guarded pointers, since the state may be deleted during
 * any wait. Each co_await is therefore followed by a new check of the state before it is used. The
 * arguments are taken by value and live in the coroutine's frame, as the caller has returned long
 * before the last of them is called.
 */
#include "app/ui/kit/ContainerCreateTask.h"

#include "app/state/AppState.h"
#include "app/state/FailureDescription.h"
#include "app/ui/kit/ScreenTasks.h"

#include <QPointer>

#include <exception>
#include <optional>
#include <utility>

namespace pallinor {

namespace {

// Every awaited task is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
QCoro::Task<> createThenRefresh(QPointer<AppState> state, std::function<void(ContainerBackend&)> create,
                                std::string failureTitle, std::function<void(AppState&)> record,
                                std::function<void()> close) {
    state->setIsLoading(true);
    std::exception_ptr failure;
    QCoro::Task<> creating = state->callContainerBackend(std::move(create));
    try {
        co_await creating;
    } catch (...) {
        // C++ allows no co_await inside a handler, so the exception is only stored here and the
        // branches below decide what follows.
        failure = std::current_exception();
    }
    if (state && failure) {
        state->setActiveError(ErrorPresentation(failureTitle, describeFailure(failure)));
    } else if (state) {
        QCoro::Task<> refresh = state->refreshCurrentMenu(true);
        co_await refresh;
        if (state) {
            record(*state);
        }
    }
    if (state) {
        state->setIsLoading(false);
    }
    close();
}

} // namespace

void runContainerCreateTask(AppState& state, std::function<void(ContainerBackend&)> create, std::string failureTitle,
                            std::function<void(AppState&)> record, std::function<void()> close) {
    startScreenTask(createThenRefresh(QPointer<AppState>(&state), std::move(create), std::move(failureTitle),
                                      std::move(record), std::move(close)));
}

} // namespace pallinor
