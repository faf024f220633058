// followImageSelection: how the run forms know whether an image is selected. Finding the selected image copies the
// state's image rows, so a form learns it at once and after each change of the selection or of those rows, never
// in the sync of a keystroke. Main thread only; the state outlives the receiver.
//   followImageSelection(state_, this, [this](bool selected) { imageSelected_ = selected; sync(); });
#pragma once

#include <functional>

class QObject;

namespace pallinor {

class AppState;

void followImageSelection(AppState& state, QObject* receiver, std::function<void(bool selected)> changed);

} // namespace pallinor
