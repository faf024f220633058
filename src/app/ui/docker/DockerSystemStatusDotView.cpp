/*
 * Keeps a status dot in step with AppState: each change of the three observed fields recomputes
 * the kind and word through dockerRuntimeStatus(). The first sync() in the constructor fills the
 * dot before any change arrives.
 */
#include "app/ui/docker/DockerSystemStatusDotView.h"

#include "app/state/AppState.h"
#include "app/ui/docker/DockerSystemPresentation.h"
#include "app/ui/kit/StateObservation.h"

namespace pallinor {

DockerSystemStatusDotView::DockerSystemStatusDotView(AppState& state, QWidget* parent)
    : StatusDotView(QStringLiteral("Docker runtime status"), parent)
    , state_(state) {
    observeState(
        state, this,
        {AppStateField::dockerSystemStatus, AppStateField::dockerNavigationRestricted, AppStateField::dockerVersion},
        [this] { sync(); });
    sync();
}

void DockerSystemStatusDotView::sync() {
    setStatus(
        dockerRuntimeStatus(state_.dockerSystemStatus(), state_.dockerNavigationRestricted(), state_.dockerVersion()));
}

} // namespace pallinor
