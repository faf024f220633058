/*
 * Reduces the state's selected image to a yes or no for the caller's callback.
 */
#include "app/ui/runforms/ImageSelection.h"

#include "app/state/AppState.h"
#include "app/ui/kit/StateObservation.h"

#include <utility>

namespace pallinor {

void followImageSelection(AppState& state, QObject* receiver, std::function<void(bool selected)> changed) {
    const auto update = [&state, changed = std::move(changed)] {
        changed(state.selectedImage().has_value());
    };
    observeState(state, receiver, {AppStateField::selectedImageIDs, AppStateField::images, AppStateField::dockerImages},
                 update);
    // Without this direct call the receiver would know nothing until a field changes.
    update();
}

} // namespace pallinor
