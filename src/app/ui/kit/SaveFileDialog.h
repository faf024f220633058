// showSaveFileDialog: the save panel the state asks for (the export of a container), as a window-modal file
// dialog over the active window, opened with open() so no nested event loop runs. The answer is given once:
// the chosen path, or nothing when the user cancels. Main thread only.
//   dependencies.chooseSaveFile = showSaveFileDialog;
#pragma once

#include "app/state/SaveFilePrompt.h"

namespace pallinor {

void showSaveFileDialog(const SaveFileRequest& request, SaveFileAnswer answer);

} // namespace pallinor
