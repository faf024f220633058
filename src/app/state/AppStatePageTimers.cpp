#include "app/state/AppState.h"

namespace pallinor {

// The page timers are still to come.
void AppState::stopPageAutoRefreshTimers() {}

} // namespace pallinor
