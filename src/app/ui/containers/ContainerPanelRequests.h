// ContainerPanelRequests: what the Containers page asks of the detail panels: a container's logs, its inspect
// output, and a command run inside it. The state's logs and command-panel operations (showLogs, inspectContainer,
// runContainerCommand) are not in this version yet; until they are, each request is written to the application
// log and changes nothing, and this file is the one place that then calls them. Main thread only.
//   requestContainerLogs(state, "web");
//   requestContainerCommand(state, "web", "ls -l", false, true);
#pragma once

#include <string>

namespace pallinor {

class AppState;

void requestContainerLogs(AppState& state, const std::string& id);
void requestContainerInspect(AppState& state, const std::string& id);
void requestContainerCommand(AppState& state, const std::string& id, const std::string& command, bool tty,
                             bool interactive);

} // namespace pallinor
