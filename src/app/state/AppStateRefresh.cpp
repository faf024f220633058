#include "app/state/AppState.h"

namespace pallinor {

// The page refresh proper is still to come; until then a refresh only records its time.
QCoro::Task<> AppState::refreshCurrentMenu(bool force) {
    static_cast<void>(force);
    if (uiTestFixture_) {
        co_return;
    }
    setLastRefreshDate(Date::now());
}

} // namespace pallinor
