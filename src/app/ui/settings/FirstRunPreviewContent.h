// FirstRunPreviewContent: what the Get Started page says, as pure values of the state: the header and the
// Next Actions introduction of each page state, the checklist, the two runtime cards (status, detail, titles and
// what the primary button does) and the symbol of each action kind. The page draws them; tests read them.
//   const RuntimeCardContent docker = dockerRuntimeCard(state);
//   docker.primaryTitle;   // "Detect Socket" while the socket is missing
#pragma once

#include "app/model/AccessibleTheme.h"
#include "app/state/AppState.h"

#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

struct FirstRunHeaderText {
    std::string title{};
    std::string detail{};
};

FirstRunHeaderText firstRunHeaderText(FirstRunPreviewState state);
std::string_view firstRunNextActionsIntroduction(FirstRunPreviewState state);
std::string_view firstRunActionSymbol(FirstRunPreviewActionKind kind);

struct FirstRunChecklistItem {
    std::string title{};
    bool complete = false;
    std::string detail{};
};

std::vector<FirstRunChecklistItem> firstRunChecklist(const AppState& state);

struct RuntimeCardContent {
    // What the primary button does: open Preferences, open the runtime's system page, start the container
    // system, or detect the Docker socket.
    enum class Primary { openPreferences, openSystemPage, startSystem, detectSocket };

    std::string title{};
    AccessibleStatus status = AccessibleStatus::unknown;
    std::string detail{};
    std::string linkTitle{};
    std::string primaryTitle{};
    Primary primary = Primary::openPreferences;
};

RuntimeCardContent containerRuntimeCard(const AppState& state);
RuntimeCardContent dockerRuntimeCard(const AppState& state);

} // namespace pallinor
