#include "app/ui/shell/SettingsWindow.h"

#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/AppearancePalette.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/settings/PreferencesView.h"
#include "app/ui/shell/WindowCloseKeys.h"

#include <QVBoxLayout>

namespace pallinor {

SettingsWindow::SettingsWindow(AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , state_(state) {
    setAccessibilityIdentifier(this, "settings");
    setWindowTitle(QStringLiteral("Pallinor Settings"));
    setMinimumSize(minimumWindowSize);
    resize(idealWindowSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preferences_ = new PreferencesView(state, this));
    // The view takes its colours as it is built: a change of the desktop's options builds it anew. The old one
    // goes once the event that told of the change has returned.
    followAccessibilityDisplayOptions(this, [this, layout] {
        preferences_->hide();
        layout->removeWidget(preferences_);
        preferences_->deleteLater();
        layout->addWidget(preferences_ = new PreferencesView(state_, this));
    });
    observeState(state, this, {AppStateField::appAppearance},
                 [this] { applyAppearance(this, state_.appAppearance()); });
    applyAppearance(this, state.appAppearance());
    closeOnWindowKeys(this);
}

} // namespace pallinor
