// PathChoicePrompt: the one chooser of an existing file or folder that screens and actions ask for (a Dockerfile,
// a build context, a download folder). The screens fill it with a window-modal file dialog; tests script the
// answer. A chooser changes nothing on disk, except a folder the user makes where the request allows it. The
// answer rules are PromptAwaiter's: once, on the main thread, the chosen path or nothing when the user cancels;
// an absent prompt answers nothing at once.
//   PathChoiceRequest request{"Select Dockerfile", "Choose the Dockerfile ...", PathChoiceRequest::Kind::file};
//   auto choice = awaitPathChoice(state.pathChoicePrompt(), request);   // named: g++ 12 mishandles a temporary
//   const std::optional<std::string> path = co_await choice;            // awaiter in a co_await
#pragma once

#include "app/state/PromptAwaiter.h"

namespace pallinor {

struct PathChoiceRequest {
    enum class Kind { file, folder };

    std::string title;
    std::string message;
    Kind kind = Kind::file;
    // Absent: the chooser opens where it chooses.
    std::optional<std::string> startFolder{};
    // The chooser offers New Folder; nothing else that changes the disk is ever offered.
    bool canCreateFolders = false;
};

using PathChoiceAnswer = PromptAnswer;
using PathChoicePrompt = PromptAwaiter<PathChoiceRequest>::Prompt;

inline PromptAwaiter<PathChoiceRequest> awaitPathChoice(PathChoicePrompt prompt, PathChoiceRequest request) {
    return {std::move(prompt), std::move(request)};
}

} // namespace pallinor
