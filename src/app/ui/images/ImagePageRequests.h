// ImagePageRequests: what the Images page's action row and context menu ask of the page, which owns the sheets:
// open an action sheet, the build-log viewer, or the delete confirmation (with "Force" off). Main thread only.
//   requests.openSheet(ImageActionSheet::imageTag);
#pragma once

#include "app/ui/images/ImageActionSheet.h"

#include <functional>

namespace pallinor {

class AppState;

struct ImagePageRequests {
    std::function<void(ImageActionSheet)> openSheet;
    std::function<void()> viewLogs;
    std::function<void()> confirmDelete;
};

// Run Container: the detail column shows the run form when the selected image has a runtime.
void showRunFormOfSelectedImage(AppState& state);

} // namespace pallinor
