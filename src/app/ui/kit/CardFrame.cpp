/*
 * Lays out its items in a column that ends in a spacer and paints the rounded background itself.
 */
#include "app/ui/kit/CardFrame.h"

#include "app/ui/kit/ThemeColors.h"

#include <QPainter>
#include <QVBoxLayout>

namespace pallinor {

CardFrame::CardFrame(QWidget* parent)
    : QFrame(parent)
    , column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(padding, padding, padding, padding);
    column_->setSpacing(spacing);
    // The spacer must stay last, since addItem inserts at count() - 1: the first item lands at
    // index 0 and the second at 1, both above it.
    column_->addStretch(0);
}

void CardFrame::addItem(QWidget* item, int stretch, Qt::Alignment alignment) {
    column_->insertWidget(column_->count() - 1, item, stretch, alignment);
}

void CardFrame::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(controlBackgroundColor(this));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

} // namespace pallinor
