/*
 * Turns a coroutine handle into a copyable answer callback. The copies share one PendingAnswer,
 * which stores the path and queues the resumption at the first call, or from its destructor when
 * the last copy goes uncalled.
 */
#include "app/state/PromptAwaiter.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace pallinor {

namespace {

class PendingAnswer {
public:
    PendingAnswer(std::coroutine_handle<> handle, std::shared_ptr<std::optional<std::string>> chosen)
        : handle_(handle)
        , chosen_(std::move(chosen)) {}
    ~PendingAnswer() { finish(std::nullopt); }
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;

    void finish(std::optional<std::string> path) {
        // A null handle marks the answer as given: later calls, and the destructor after a call,
        // leave the stored path alone.
        if (!handle_) {
            return;
        }
        *chosen_ = std::move(path);
        // Queued: the answer may come while the prompt is still inside await_suspend.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle = std::exchange(handle_, nullptr)] { handle.resume(); },
            Qt::QueuedConnection);
    }

private:
    std::coroutine_handle<> handle_;
    // Shared with the awaiter, which reads it in await_resume().
    std::shared_ptr<std::optional<std::string>> chosen_;
};

} // namespace

PromptAnswer resumingAnswer(std::coroutine_handle<> handle, std::shared_ptr<std::optional<std::string>> chosen) {
    auto pending = std::make_shared<PendingAnswer>(handle, std::move(chosen));
    return [pending](std::optional<std::string> path) {
        pending->finish(std::move(path));
    };
}

} // namespace pallinor
