// DeleteImagesConfirmationDialog: the confirmation of an image deletion: "Delete Image" with "Delete <name>?" for
// one selected image, else "Delete Images" with "Delete <n> images?", both following the selection while open; a
// "Force" toggle bound to the page's flag; Cancel and the destructive Delete, neither ever disabled. Delete awaits
// AppState's deletion of the selected images with the toggle's value and closes the sheet whatever the outcome
// (AppState reports failures). Main thread only; the page owns the sheet and the flag, which outlives it.
//   new DeleteImagesConfirmationDialog(state, forceDeleteImages_, page);
#pragma once

#include "app/ui/kit/ConfirmationDialog.h"

#include <cstddef>
#include <string>
#include <vector>

class QCheckBox;

namespace pallinor {

class AppState;
struct ImageRow;

class DeleteImagesConfirmationDialog final : public ConfirmationDialog {
    Q_OBJECT

public:
    static constexpr int minimumDialogWidth = 420;
    static constexpr int minimumDialogHeight = 200;

    DeleteImagesConfirmationDialog(AppState& state, bool& force, QWidget* parent);

    static std::string title(const std::vector<ImageRow>& selected);
    static std::string message(const std::vector<ImageRow>& selected);

    QCheckBox* forceToggle() const { return forceToggle_; }

private:
    void sync();

    AppState& state_;
    QCheckBox* forceToggle_;
};

} // namespace pallinor
