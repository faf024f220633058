#include "app/ui/kit/BusyOverlay.h"

#include <QEvent>

namespace pallinor {

BusyOverlay::BusyOverlay(QWidget* covered)
    : BusyIndicator(covered) {
    setFixedWidth(width);
    setVisible(false);
    covered->installEventFilter(this);
    place();
}

bool BusyOverlay::eventFilter(QObject* watched, QEvent* event) {
    // A child added later (a scroll area's viewport, a row) would otherwise paint over the indicator.
    if (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded || event->type() == QEvent::Show) {
        place();
    }
    return BusyIndicator::eventFilter(watched, event);
}

void BusyOverlay::place() {
    const QWidget* covered = parentWidget();
    const int x = covered->layoutDirection() == Qt::RightToLeft ? inset : covered->width() - inset - width;
    move(x, inset);
    resize(width, sizeHint().height());
    raise();
}

} // namespace pallinor
