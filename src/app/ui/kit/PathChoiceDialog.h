// showPathChoiceDialog: the path chooser the screens and the state ask for, as the kit's file panel: one
// existing file, or one folder with only folders listed; hidden files are listed. The panel cannot rename or
// delete; it offers New Folder only when the request allows it. Main thread only.
//   dependencies.choosePath = showPathChoiceDialog;
#pragma once

#include "app/state/PathChoicePrompt.h"

namespace pallinor {

void showPathChoiceDialog(const PathChoiceRequest& request, PathChoiceAnswer answer);

} // namespace pallinor
