// SaveFilePrompt: the save panel an action asks the screens for (export of a container). The screens fill it
// with a window-modal file dialog; tests script the answer. The answer rules are PromptAwaiter's: once, on the
// main thread, the chosen path or nothing when the user cancels; an absent prompt answers nothing at once.
//   auto choose = awaitSaveFile(dependencies.chooseSaveFile, {"Export Container", "...", "web.tar"});
//   const std::optional<std::string> path = co_await choose;
#pragma once

#include "app/state/PromptAwaiter.h"

namespace pallinor {

struct SaveFileRequest {
    std::string title;
    std::string message;
    std::string proposedFileName;
};

using SaveFileAnswer = PromptAnswer;
using SaveFilePrompt = PromptAwaiter<SaveFileRequest>::Prompt;

inline PromptAwaiter<SaveFileRequest> awaitSaveFile(SaveFilePrompt prompt, SaveFileRequest request) {
    return {std::move(prompt), std::move(request)};
}

} // namespace pallinor
