// DeleteConfirmationDialog: the sheet that confirms deleting the selected containers of either runtime. It asks
// "Are you sure you want to delete N container(s)?" and lists the selected ids in ascending order, following the
// selection while it is open. "Delete" starts the deletion as a screen task; the sheet stays open, showing the
// same question, until AppState.deleteSelectedContainers has returned, and then clears showDeleteConfirmation,
// which closes it. Cancel and Escape clear the flag at once (through the page's binding). Main thread only.
//   bindSheet(state, AppStateField::showDeleteConfirmation, &AppStateFields::showDeleteConfirmation,
//             &AppStateFields::setShowDeleteConfirmation, page,
//             [&state](QWidget* window) { return new DeleteConfirmationDialog(state, window); });
#pragma once

#include "app/ui/kit/ConfirmationDialog.h"

#include <string>

class QVBoxLayout;

namespace pallinor {

class AppState;

class DeleteConfirmationDialog final : public ConfirmationDialog {
    Q_OBJECT

public:
    static constexpr int minimumDialogWidth = 600;
    static constexpr int minimumDialogHeight = 250;

    DeleteConfirmationDialog(AppState& state, QWidget* parent);

    // The question for `count` selected ids.
    static std::string question(std::size_t count);
    // Brings the question and the list up to date with the selection; idempotent.
    void sync();

    QWidget* identifierList() const { return list_; }

private:
    AppState& state_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
};

} // namespace pallinor
