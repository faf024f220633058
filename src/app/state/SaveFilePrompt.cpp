#include "app/state/SaveFilePrompt.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace pallinor {

namespace {

// Resumes the waiting coroutine once: at the first answer, or with nothing when the last copy of the answer goes.
class PendingAnswer {
public:
    PendingAnswer(std::coroutine_handle<> handle, std::shared_ptr<std::optional<std::string>> chosen)
        : handle_(handle)
        , chosen_(std::move(chosen)) {}
    ~PendingAnswer() { finish(std::nullopt); }
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;

    void finish(std::optional<std::string> path) {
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
    std::shared_ptr<std::optional<std::string>> chosen_;
};

} // namespace

SaveFileAwaiter::SaveFileAwaiter(SaveFilePrompt prompt, SaveFileRequest request)
    : prompt_(std::move(prompt))
    , request_(std::move(request))
    , chosen_(std::make_shared<std::optional<std::string>>()) {}

void SaveFileAwaiter::await_suspend(std::coroutine_handle<> handle) {
    auto pending = std::make_shared<PendingAnswer>(handle, chosen_);
    if (prompt_) {
        prompt_(request_, [pending](std::optional<std::string> path) { pending->finish(std::move(path)); });
    }
}

} // namespace pallinor
