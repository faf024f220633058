// PromptAwaiter: how an action waits for a file panel the screens show (a save panel, a path chooser). The
// prompt gets the request and an `answer` to call once, on the main thread, with the chosen path or nothing when
// the user cancels; dropping every copy of `answer` without calling it counts as cancelling, and so does an
// absent prompt. The waiting coroutine resumes through the event loop, also when the prompt answers before it
// returns, so a prompt may answer at once. Keep the awaiter in a named variable: g++ 12 destroys a temporary
// awaiter of a co_await expression twice.
//   PromptAwaiter<SaveFileRequest> choose(prompt, request);
//   const std::optional<std::string> path = co_await choose;
#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pallinor {

using PromptAnswer = std::function<void(std::optional<std::string> path)>;

// The answer that stores the path in `chosen` and resumes `handle` once: at the first call, or with nothing when
// its last copy goes.
PromptAnswer resumingAnswer(std::coroutine_handle<> handle, std::shared_ptr<std::optional<std::string>> chosen);

template<class Request>
class PromptAwaiter {
public:
    using Prompt = std::function<void(const Request& request, PromptAnswer answer)>;

    PromptAwaiter(Prompt prompt, Request request)
        : prompt_(std::move(prompt))
        , request_(std::move(request)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        PromptAnswer answer = resumingAnswer(handle, chosen_);
        if (prompt_) {
            prompt_(request_, std::move(answer));
        }
    }
    std::optional<std::string> await_resume() const { return *chosen_; }

private:
    Prompt prompt_;
    Request request_;
    std::shared_ptr<std::optional<std::string>> chosen_ = std::make_shared<std::optional<std::string>>();
};

} // namespace pallinor
