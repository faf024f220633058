// DockerSystemStatusDotView: the Docker runtime's state in the main window's toolbar, drawn by the kit's status
// dot, whatever page is selected and whether or not Docker is enabled. Follows AppState; no actions. Assistive
// technologies read it as "Docker runtime status" with the status word as its description. Main thread only.
//   toolbarRow->addWidget(new DockerSystemStatusDotView(state, this));
#pragma once

#include "app/ui/kit/StatusDotView.h"

namespace pallinor {

class AppState;

class DockerSystemStatusDotView final : public StatusDotView {
    Q_OBJECT

public:
    DockerSystemStatusDotView(AppState& state, QWidget* parent = nullptr);

private:
    void sync();

    AppState& state_;
};

} // namespace pallinor
