/*
 * Runs the prune the user confirms as a coroutine that outlasts the click handler and accepts the
 * dialog afterwards.
 */
#include "app/ui/containers/PruneStoppedDialog.h"

#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/ScreenTasks.h"

#include <QPointer>

namespace pallinor {
namespace {

// The dialog may be cancelled and deleted while the prune is awaited, so it is tested afterwards;
// the state is used only before the suspension.
QCoro::Task<> pruneThenClose(QPointer<AppState> state, QPointer<PruneStoppedDialog> dialog) {
    co_await state->pruneStoppedContainers();
    if (dialog) {
        dialog->accept();
    }
}

} // namespace

PruneStoppedDialog::PruneStoppedDialog(AppState& state, QWidget* parent)
    : ConfirmationDialog("Prune Stopped Containers", "Are you sure you want to remove all stopped containers?", "Prune",
                         "trash", parent) {
    setAccessibilityIdentifier(this, "containers.pruneConfirmation");
    setMinimumSize(minimumDialogWidth, minimumDialogHeight);
    connect(this, &ConfirmationDialog::confirmed, this, [this, &state] {
        startScreenTask(pruneThenClose(QPointer<AppState>(&state), QPointer<PruneStoppedDialog>(this)));
    });
}

} // namespace pallinor
