/*
 * Rewrites the label from two AppState fields, once at construction and again whenever a change to
 * either is observed.
 */
#include "app/ui/shell/DockerStatusText.h"

#include "app/state/AppState.h"
#include "app/ui/kit/CapitalizedWords.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/StateObservation.h"

namespace pallinor {

DockerStatusText::DockerStatusText(AppState& state, QWidget* parent)
    : QLabel(parent)
    , state_(state) {
    setTextFormat(Qt::PlainText);
    setAccessibleName(QStringLiteral("Docker status"));
    observeState(state, this, {AppStateField::dockerEnabled, AppStateField::dockerSystemStatus}, [this] { sync(); });
    sync();
}

void DockerStatusText::sync() {
    // The switch is tested before the status, so a status the state still holds is not shown while
    // Docker is disabled.
    if (!state_.dockerEnabled()) {
        setText(QStringLiteral("Disabled"));
    } else if (const std::optional<SystemStatus>& status = state_.dockerSystemStatus()) {
        setText(toQString(capitalizedWords(status->status)));
    } else {
        setText(QStringLiteral("Unknown"));
    }
}

} // namespace pallinor
