/*
 * Asks before the selected images are deleted, then runs the deletion as a coroutine and accepts
 * the dialog when it ends. The wording is computed from the state's selection at construction and
 * again by sync() on observed changes. The caller's force flag is read on opening, written on each
 * toggle and read again on confirming.
 */
#include "app/ui/images/DeleteImagesConfirmationDialog.h"

#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace pallinor {
namespace {

// The parameters are taken by value so that the coroutine keeps its own copies while suspended;
// references could outlive what they name.
QCoro::Task<> deleteThenClose(QPointer<AppState> state, QPointer<DeleteImagesConfirmationDialog> dialog, bool force) {
    co_await state->deleteSelectedImages(force);
    // The dialog may have been destroyed during the wait, so its guarded pointer is tested only
    // now.
    if (dialog) {
        dialog->accept();
    }
}

} // namespace

DeleteImagesConfirmationDialog::DeleteImagesConfirmationDialog(AppState& state, bool& force, QWidget* parent)
    : ConfirmationDialog(title(state.selectedImages()), message(state.selectedImages()), "Delete", "trash", parent)
    , state_(state)
    , forceToggle_(new QCheckBox("Force", this)) {
    setAccessibilityIdentifier(this, "images.deleteConfirmation");
    setMinimumSize(minimumDialogWidth, minimumDialogHeight);
    // Set before the connection below, so the initial state is not written back to the flag.
    forceToggle_->setChecked(force);
    messageLayout()->addWidget(forceToggle_);
    connect(forceToggle_, &QCheckBox::toggled, this, [&force](bool checked) { force = checked; });
    connect(this, &ConfirmationDialog::confirmed, this,
            [this, &force] { startScreenTask(deleteThenClose(QPointer<AppState>(&state_), QPointer(this), force)); });
    observeState(state, this, {AppStateField::selectedImageIDs, AppStateField::images, AppStateField::dockerImages},
                 [this] { sync(); });
}

std::string DeleteImagesConfirmationDialog::title(const std::vector<ImageRow>& selected) {
    return selected.size() == 1 ? "Delete Image" : "Delete Images";
}

std::string DeleteImagesConfirmationDialog::message(const std::vector<ImageRow>& selected) {
    if (selected.size() == 1) {
        return "Delete " + selected.front().name + "?";
    }
    // An empty selection also comes here and reads "Delete 0 images?".
    return "Delete " + std::to_string(selected.size()) + " images?";
}

void DeleteImagesConfirmationDialog::sync() {
    const std::vector<ImageRow> selected = state_.selectedImages();
    titleLabel()->setText(toQString(title(selected)));
    messageLabel()->setText(toQString(message(selected)));
}

} // namespace pallinor
