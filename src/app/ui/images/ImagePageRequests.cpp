/*
 * Opens the run form for the selected image, and does nothing without one or without its runtime.
 */
#include "app/ui/images/ImagePageRequests.h"

#include "app/state/AppState.h"

namespace pallinor {

void showRunFormOfSelectedImage(AppState& state) {
    const std::optional<ImageRow> image = state.selectedImage();
    if (image && image->creatorCommand) {
        state.setShowImageRunPanel(true);
    }
}

} // namespace pallinor
