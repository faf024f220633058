// DockerSystemPresentation: what the Docker side shows for the engine's state, decided apart from the widgets:
// the status kind of a daemon status on the Docker System page (whose colour and symbol the theme gives), the
// status word shown for it, and the toolbar dot's (kind, word) from the state it follows. Plain functions.
//   dockerStatusKind("paused");   // AccessibleStatus::warning
//   formatStatus("stopped");      // "Stopped"
#pragma once

#include "app/model/SystemStatus.h"
#include "app/ui/kit/StatusDotView.h"

#include <optional>
#include <string>

namespace pallinor {

// "running", "paused" and "unregistered" exactly (case-sensitive); any other status is unknown.
AccessibleStatus dockerStatusKind(const std::string& status);

// The status capitalised word by word ("running" reads "Running").
std::string formatStatus(const std::string& status);

// The first rule that holds: a paused engine (in any case), a restricted Docker, a missing version, a missing
// status, then the status itself as the page shows it.
RuntimeStatus dockerRuntimeStatus(const std::optional<SystemStatus>& systemStatus, bool navigationRestricted,
                                  const std::optional<std::string>& version);

} // namespace pallinor
