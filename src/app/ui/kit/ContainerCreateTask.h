// runContainerCreateTask: the Create action of the container runtime's create sheets, started as a screen task and
// never cancelled by the sheet: it sets isLoading, runs `create` on a new backend of the current mode (off the main
// thread); after a success it refreshes the selected page (forced) and only then runs `record`, which finds the new
// object in the refreshed list; after a failure it raises `failureTitle` with the error's description, with no
// refresh and no record. Then it clears isLoading and, last, runs `close` whatever the outcome, also when the state
// went meanwhile. Main thread only.
//   runContainerCreateTask(state, [=](ContainerBackend& backend) { backend.createVolume(name, {}, {}, {}); },
//                          "Volume Creation Failed",
//                          [=](AppState& s) { s.recordCreatedVolume(name, ObjectCreatorCommand::container); }, close);
#pragma once

#include <functional>
#include <string>

namespace pallinor {

class AppState;
class ContainerBackend;

void runContainerCreateTask(AppState& state, std::function<void(ContainerBackend&)> create, std::string failureTitle,
                            std::function<void(AppState&)> record, std::function<void()> close);

} // namespace pallinor
