// FileDialogPresenter: how the kit shows every file panel (the save panel, the path chooser): Qt's own dialog
// (not the desktop's, so the message fits under the file fields and tests can drive it), window-modal over the
// active window (a sheet that asks is the active one), else over the first main window, else alone; opened with
// open(), so no nested event loop runs, and deleted when it closes. The answer is given exactly once: the chosen
// path, or nothing when the user cancels. Main thread only.
//   QFileDialog* dialog = makeFileDialog(request.title, request.message);
//   dialog->setFileMode(QFileDialog::ExistingFile);
//   openFileDialog(dialog, std::move(answer));
#pragma once

#include "app/state/PromptAwaiter.h"

#include <string>

class QFileDialog;
class QWidget;

namespace pallinor {

// The window a panel goes over, or null.
QWidget* fileDialogParent();
QFileDialog* makeFileDialog(const std::string& title, const std::string& message);
void openFileDialog(QFileDialog* dialog, PromptAnswer answer);

} // namespace pallinor
