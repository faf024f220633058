#include "app/state/AppState.h"

namespace pallinor {

// The statistics loop is still to come.
void AppState::startStatsAutoRefresh() {}

void AppState::stopStatsAutoRefresh() {}

} // namespace pallinor
