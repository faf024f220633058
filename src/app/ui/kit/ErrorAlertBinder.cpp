/*
 * Keeps one alert in step with the state's error: sync compares the error's id with the id shown
 * and opens, replaces or closes the alert, and a dismissal flows back through alertDismissed into
 * the state.
 */
#include "app/ui/kit/ErrorAlertBinder.h"

#include "app/ui/kit/AlertDialog.h"
#include "app/ui/kit/StateObservation.h"

namespace pallinor {

ErrorAlertBinder::ErrorAlertBinder(AppState& state, QWidget* window)
    : QObject(window)
    , state_(state)
    , window_(window) {
    observeState(state, this, {AppStateField::activeError}, [this] { sync(); });
    // Shows an error that was already set before the observer existed.
    sync();
}

void ErrorAlertBinder::sync() {
    const std::optional<ErrorPresentation>& error = state_.activeError();
    if (!error) {
        closeAlert();
        return;
    }
    if (alert_ && shownID_ == error->id) {
        return;
    }
    closeAlert();
    auto* alert = new AlertDialog(error->title, error->message, window_);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    const UUID id = error->id;
    connect(alert, &QDialog::finished, this, [this, id] { alertDismissed(id); });
    alert_ = alert;
    shownID_ = id;
    alert->open();
}

void ErrorAlertBinder::closeAlert() {
    if (!alert_) {
        return;
    }
    AlertDialog* alert = alert_;
    alert_ = nullptr;
    shownID_.reset();
    // Cut before reject(), so closing from code is not taken for the user's dismissal.
    alert->disconnect(this);
    alert->reject();
}

void ErrorAlertBinder::alertDismissed(const UUID& id) {
    if (shownID_ == id) {
        // Forgotten before the state is changed, so a sync that follows finds no alert to close.
        alert_ = nullptr;
        shownID_.reset();
    }
    const std::optional<ErrorPresentation>& error = state_.activeError();
    if (error && error->id == id) {
        state_.setActiveError(std::nullopt);
    }
}

} // namespace pallinor
