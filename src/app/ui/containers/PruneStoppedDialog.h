// PruneStoppedDialog: the sheet that confirms removing every stopped container of the container runtime (Docker's
// are not touched). "Prune" starts the prune as a screen task and closes the sheet only after
// AppState.pruneStoppedContainers has returned, succeeded or not; Cancel and Escape close it at once. Closing
// clears the page's own flag through its binding. Main thread only.
//   SheetBinding binding(page, [&] { return shown; }, [&] { shown = false; },
//                        [&state](QWidget* window) { return new PruneStoppedDialog(state, window); });
#pragma once

#include "app/ui/kit/ConfirmationDialog.h"

namespace pallinor {

class AppState;

class PruneStoppedDialog final : public ConfirmationDialog {
    Q_OBJECT

public:
    static constexpr int minimumDialogWidth = 400;
    static constexpr int minimumDialogHeight = 180;

    PruneStoppedDialog(AppState& state, QWidget* parent);
};

} // namespace pallinor
