/*
 * Draws a one-pixel line and wraps a view together with one, leaving it to the caller to put the
 * returned widget into a layout.
 */
#include "app/ui/kit/Divider.h"

#include "app/ui/kit/ThemeColors.h"

#include <QBoxLayout>
#include <QPainter>

namespace pallinor {

Divider::Divider(QWidget* parent)
    : Divider(Qt::Horizontal, parent) {}

Divider::Divider(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        // Expanding along the line and fixed across it, so a layout stretches the length but never
        // the thickness.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), separatorColor(this));
}

namespace {

QWidget* bordered(QWidget* view, Qt::Orientation lineOrientation) {
    // The parent is read before addWidget moves the view into the frame; afterwards it would be
    // the frame itself.
    auto* frame = new QWidget(view->parentWidget());
    auto* layout =
        new QBoxLayout(lineOrientation == Qt::Horizontal ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
    layout->addWidget(new Divider(lineOrientation, frame));
    return frame;
}

} // namespace

QWidget* borderBottom(QWidget* view) {
    return bordered(view, Qt::Horizontal);
}

QWidget* borderRight(QWidget* view) {
    return bordered(view, Qt::Vertical);
}

} // namespace pallinor
