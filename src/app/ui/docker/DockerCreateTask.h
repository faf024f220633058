// startDockerCreateTask: the Create action of the Docker create sheets: awaits AppState's create, which reports a
// failure itself, and then closes the sheet through `close`, whatever the outcome. A screen task, never cancelled
// by the sheet. Main thread only.
//   startDockerCreateTask(state.createDockerVolume(options), close);
#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace pallinor {

void startDockerCreateTask(QCoro::Task<> create, std::function<void()> close);

} // namespace pallinor
