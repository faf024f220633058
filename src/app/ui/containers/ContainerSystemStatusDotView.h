// ContainerSystemStatusDotView: the container runtime's state in the main window's toolbar, drawn by the kit's
// status dot. Follows AppState; no actions. Assistive technologies read it as "Container runtime status" with the
// status word as its description. Main thread only.
//   toolbarRow->addWidget(new ContainerSystemStatusDotView(state, this));
#pragma once

#include "app/container/ContainerBackendMode.h"
#include "app/model/ContainerAPIServiceHealth.h"
#include "app/model/SystemStatus.h"
#include "app/ui/kit/StatusDotView.h"

#include <optional>
#include <string>

namespace pallinor {

class AppState;

// The first rule that holds: in API mode the health alone; else a missing version, a missing status, then the
// status ("running", "unregistered", any other capitalised word by word).
RuntimeStatus containerRuntimeStatus(ContainerBackendMode mode, const ContainerAPIServiceHealth& health,
                                     const std::optional<std::string>& version,
                                     const std::optional<SystemStatus>& systemStatus);

class ContainerSystemStatusDotView : public StatusDotView {
    Q_OBJECT

public:
    ContainerSystemStatusDotView(AppState& state, QWidget* parent = nullptr);

private:
    void sync();

    AppState& state_;
};

} // namespace pallinor
