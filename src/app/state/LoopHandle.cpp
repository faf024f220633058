#include "app/state/LoopHandle.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace pallinor {

void LoopCancellation::SleepAwaiter::await_suspend(std::coroutine_handle<> handle) {
    owner_.sleeper_ = handle;
    // The sleeping coroutine keeps its LoopCancellation alive, and cancel() drops the timer, so the owner is
    // there whenever the timer fires.
    LoopCancellation* owner = &owner_;
    owner_.timer_ = scheduler_.scheduleOnce(delay_, [owner] { owner->wake(); });
}

void LoopCancellation::wake() {
    if (const std::coroutine_handle<> sleeper = std::exchange(sleeper_, {})) {
        sleeper.resume();
    }
}

void LoopCancellation::cancel() {
    cancelled_ = true;
    timer_.cancel();
    if (const std::coroutine_handle<> sleeper = std::exchange(sleeper_, {})) {
        // Queued to the application object, which outlives every state object.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [sleeper] { sleeper.resume(); }, Qt::QueuedConnection);
    }
}

} // namespace pallinor
