// showSaveFileDialog: the save panel the state asks for (the export of a container), shown as every file panel of
// the kit is (FileDialogPresenter): window-modal, opened with open(), answered once with the chosen path or
// nothing when the user cancels. Main thread only.
//   dependencies.chooseSaveFile = showSaveFileDialog;
#pragma once

#include "app/state/SaveFilePrompt.h"

namespace pallinor {

void showSaveFileDialog(const SaveFileRequest& request, SaveFileAnswer answer);

} // namespace pallinor
