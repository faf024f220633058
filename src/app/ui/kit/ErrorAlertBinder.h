// ErrorAlertBinder: shows AppState's activeError over a window as an AlertDialog. A new presentation (a new id)
// replaces the alert on screen; dismissing an alert clears activeError only while it still holds that alert's
// presentation, so closing an old alert never clears a newer error; activeError cleared elsewhere closes the
// alert. Main thread only; a child of the window.
//   new ErrorAlertBinder(state, mainWindow);
#pragma once

#include "app/base/UUID.h"
#include "app/state/AppState.h"
#include "app/ui/kit/AlertDialog.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace pallinor {

class ErrorAlertBinder : public QObject {
    Q_OBJECT

public:
    ErrorAlertBinder(AppState& state, QWidget* window);

    // The alert on screen, or null.
    AlertDialog* alert() const { return alert_; }
    void sync();

private:
    void closeAlert();
    void alertDismissed(const UUID& id);

    AppState& state_;
    QWidget* window_;
    QPointer<AlertDialog> alert_;
    std::optional<UUID> shownID_;
};

} // namespace pallinor
