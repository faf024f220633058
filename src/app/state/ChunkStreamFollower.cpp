#include "app/state/ChunkStreamFollower.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace pallinor {

struct ChunkStreamFollower::Shared {
    // Guarded by the mutex: written by the reading thread, taken by the main thread.
    std::mutex mutex;
    ChunkBatch gathered;
    bool ended = false;
    std::exception_ptr error;
    bool deliveryQueued = false;
    // Main thread only.
    bool cancelled = false;
    std::coroutine_handle<> waiter{};

    bool hasNews() {
        std::lock_guard lock(mutex);
        return !gathered.empty() || ended;
    }

    // Queued to the application object, which outlives every follower.
    static void resumeLater(std::coroutine_handle<> handle) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    // Reading thread, under the mutex.
    void queueDelivery(const std::shared_ptr<Shared>& self) {
        if (deliveryQueued) {
            return;
        }
        deliveryQueued = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self] { self->deliver(); }, Qt::QueuedConnection);
    }

    void deliver() {
        {
            std::lock_guard lock(mutex);
            deliveryQueued = false;
        }
        // Cancelled: the waiter was already sent on its way. Nothing new: a next() that was ready took it.
        if (cancelled || !waiter || !hasNews()) {
            return;
        }
        std::exchange(waiter, nullptr).resume();
    }
};

ChunkStreamFollower::ChunkStreamFollower()
    : shared_(std::make_shared<Shared>()) {}

ChunkStreamFollower::~ChunkStreamFollower() {
    cancel();
}

void ChunkStreamFollower::follow(ChunkStream stream) {
    if (shared_->cancelled || reader_.joinable()) {
        return; // the stream goes here, which ends it
    }
    reader_ = std::jthread([shared = shared_, stream = std::move(stream)](std::stop_token stop) mutable {
        while (true) {
            std::optional<std::string> chunk;
            std::exception_ptr error;
            try {
                chunk = stream.next(stop);
            } catch (...) {
                error = std::current_exception();
            }
            if (chunk && chunk->empty()) {
                continue;
            }
            std::lock_guard lock(shared->mutex);
            if (chunk) {
                shared->gathered.push_back(std::move(*chunk));
            } else {
                shared->ended = true;
                shared->error = error;
            }
            shared->queueDelivery(shared);
            if (!chunk) {
                return;
            }
        }
    });
}

void ChunkStreamFollower::cancel() {
    if (shared_->cancelled) {
        return;
    }
    shared_->cancelled = true;
    // The reader's wait ends, which ends the stream and runs its termination action.
    reader_.request_stop();
    if (shared_->waiter) {
        Shared::resumeLater(std::exchange(shared_->waiter, nullptr));
    }
}

bool ChunkStreamFollower::isCancelled() const {
    return shared_->cancelled;
}

bool ChunkStreamFollower::NextAwaiter::await_ready() const {
    return shared_->cancelled || shared_->hasNews();
}

void ChunkStreamFollower::NextAwaiter::await_suspend(std::coroutine_handle<> handle) {
    shared_->waiter = handle;
}

std::optional<ChunkBatch> ChunkStreamFollower::NextAwaiter::await_resume() {
    if (shared_->cancelled) {
        return std::nullopt;
    }
    std::lock_guard lock(shared_->mutex);
    if (!shared_->gathered.empty()) {
        return std::exchange(shared_->gathered, {});
    }
    if (shared_->error) {
        std::rethrow_exception(std::exchange(shared_->error, nullptr));
    }
    return std::nullopt;
}

} // namespace pallinor
