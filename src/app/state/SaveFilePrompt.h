// SaveFilePrompt: the save panel an action asks the screens for (export of a container). The screens fill it
// with a window-modal file dialog; tests script the answer. The prompt gets the request and an `answer` to call
// once, on the main thread, with the chosen path or nothing when the user cancels; dropping every copy of
// `answer` without calling it counts as cancelling. awaitSaveFile resumes its coroutine through the event loop,
// also when the prompt answers before it returns.
//   auto choose = awaitSaveFile(dependencies.chooseSaveFile, {"Export Container", "...", "web.tar"});
//   const std::optional<std::string> path = co_await choose;
#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pallinor {

struct SaveFileRequest {
    std::string title;
    std::string message;
    std::string proposedFileName;
};

using SaveFileAnswer = std::function<void(std::optional<std::string> path)>;
using SaveFilePrompt = std::function<void(const SaveFileRequest& request, SaveFileAnswer answer)>;

class SaveFileAwaiter {
public:
    SaveFileAwaiter(SaveFilePrompt prompt, SaveFileRequest request);

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    std::optional<std::string> await_resume() const { return *chosen_; }

private:
    SaveFilePrompt prompt_;
    SaveFileRequest request_;
    std::shared_ptr<std::optional<std::string>> chosen_;
};

// An absent prompt answers nothing at once.
inline SaveFileAwaiter awaitSaveFile(SaveFilePrompt prompt, SaveFileRequest request) {
    return SaveFileAwaiter(std::move(prompt), std::move(request));
}

} // namespace pallinor
