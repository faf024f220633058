#include "app/state/MainThreadHandOff.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace pallinor {

HandOffRefusedError::HandOffRefusedError()
    : std::runtime_error("The application is closing.") {}

void MainThreadHandOff::post(std::function<void()> step) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            throw HandOffRefusedError();
        }
        id = nextID_++;
        waiting_.emplace(id, std::move(step));
    }
    // Queued to the application object, which outlives every state; the step itself stays here, so that close()
    // can drop it even when the event loop never runs again.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = weak_from_this(), id] {
            if (const std::shared_ptr<MainThreadHandOff> self = weak.lock()) {
                self->run(id);
            }
        },
        Qt::QueuedConnection);
}

void MainThreadHandOff::run(std::uint64_t id) {
    std::function<void()> step;
    {
        std::lock_guard lock(mutex_);
        const auto found = waiting_.find(id);
        if (found == waiting_.end()) {
            return; // dropped by close()
        }
        step = std::move(found->second);
        waiting_.erase(found);
    }
    step();
}

void MainThreadHandOff::close() {
    std::map<std::uint64_t, std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(waiting_);
    }
    // Outside the lock: dropping a step wakes its waiter.
}

void MainThreadHandOff::open() {
    std::lock_guard lock(mutex_);
    closed_ = false;
}

} // namespace pallinor
