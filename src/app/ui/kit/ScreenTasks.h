// ScreenTasks: the fire-and-forget tasks that screen buttons start (a Refresh, a Delete), counted like the state's
// own, so a button returns at once and tests can run the event loop until every such task has ended. A task
// checks its own QPointer to any widget it touches after each co_await. Main thread only.
//   startScreenTask(state.refreshCurrentMenu(false));
//   BackgroundTasks::drain(screenTaskCounter());   // tests
#pragma once

#include "app/state/BackgroundTasks.h"

#include <memory>

namespace pallinor {

void startScreenTask(QCoro::Task<> task);
const std::shared_ptr<BackgroundTasks::Counter>& screenTaskCounter();

} // namespace pallinor
