/*
 * Paints the grip and turns a drag on it into a new size for the window around it. The press
 * stores the window's frame and the mouse position, and each move works out the size from those
 * two stored values rather than from the previous move, so a press has to come first.
 */
#include "app/ui/kit/WindowResizeGrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pallinor {

WindowResizeGrip::WindowResizeGrip(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(side, side);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::ClickFocus);
}

void WindowResizeGrip::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor accent = palette().color(QPalette::Highlight);
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
    accent.setAlphaF(0.14f);
    painter.fillPath(square, accent);
    accent.setAlphaF(0.9f);
    painter.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap));
    const qreal right = width();
    const qreal bottom = height();
    for (const qreal d : {9.0, 15.0, 21.0}) {
        painter.drawLine(QPointF(right - d, bottom - 5), QPointF(right - 5, bottom - d));
    }
}

void WindowResizeGrip::mousePressEvent(QMouseEvent* event) {
    initialWindowFrame_ = window()->geometry();
    // Global coordinates, because the grip itself may move with the corner during the drag, which
    // would shift local ones.
    initialMouseLocation_ = event->globalPosition().toPoint();
    event->accept();
}

void WindowResizeGrip::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    QWidget* sheet = window();
    const QPoint delta = event->globalPosition().toPoint() - initialMouseLocation_;
    // From a 600 x 400 frame, a drag by (50, -20) gives 650 x 380, or 650 x 390 if the minimum
    // height is 390.
    const int width = std::max(initialWindowFrame_.width() + delta.x(), sheet->minimumWidth());
    const int height = std::max(initialWindowFrame_.height() + delta.y(), sheet->minimumHeight());
    sheet->setGeometry(initialWindowFrame_.x(), initialWindowFrame_.y(), width, height);
    event->accept();
}

} // namespace pallinor
