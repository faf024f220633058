/*
 * Turns the backend mode, the API health, the runtime version and the system status into the
 * colour and word of the toolbar dot. The choice sits in a free function that depends on its
 * arguments alone; the view feeds it from AppState in sync, once at construction and again when
 * one of the four observed fields changes.
 */
#include "app/ui/containers/ContainerSystemStatusDotView.h"

#include "app/state/AppState.h"
#include "app/ui/containers/ContainerSystemPresentation.h"
#include "app/ui/kit/CapitalizedWords.h"
#include "app/ui/kit/StateObservation.h"

namespace pallinor {

RuntimeStatus containerRuntimeStatus(ContainerBackendMode mode, const ContainerAPIServiceHealth& health,
                                     const std::optional<std::string>& version,
                                     const std::optional<SystemStatus>& systemStatus) {
    // The three kinds return from inside the switch, so version and status play no part in them; a
    // kind added without a case would drop through to the command-line rules below.
    if (mode == ContainerBackendMode::api) {
        switch (health.kind()) {
        case ContainerAPIServiceHealth::Kind::ready:
            return {AccessibleStatus::running, "API Ready"};
        case ContainerAPIServiceHealth::Kind::unknown:
            return {AccessibleStatus::unknown, "API Unknown"};
        case ContainerAPIServiceHealth::Kind::unavailable:
            return {AccessibleStatus::unavailable, "API Unavailable"};
        }
    }
    // Tested before the status, so without a version the dot reads "Not found" even if a status is
    // still held.
    if (!version) {
        return {AccessibleStatus::warning, "Not found"};
    }
    if (!systemStatus) {
        return {AccessibleStatus::unknown, "Unknown"};
    }
    // "running" and "unregistered" read "Running" and "Unregistered" this way too.
    return {systemStatusKind(systemStatus->status), capitalizedWords(systemStatus->status)};
}

ContainerSystemStatusDotView::ContainerSystemStatusDotView(AppState& state, QWidget* parent)
    : StatusDotView(QStringLiteral("Container runtime status"), parent)
    , state_(state) {
    // These are the four fields sync reads. Another input to containerRuntimeStatus has to be
    // listed here too, or the dot stays stale until one of these changes.
    observeState(state, this,
                 {AppStateField::containerBackendMode, AppStateField::containerAPIServiceHealth,
                  AppStateField::containerVersion, AppStateField::systemStatus},
                 [this] { sync(); });
    sync();
}

void ContainerSystemStatusDotView::sync() {
    setStatus(containerRuntimeStatus(state_.containerBackendMode(), state_.containerAPIServiceHealth(),
                                     state_.containerVersion(), state_.systemStatus()));
}

} // namespace pallinor
