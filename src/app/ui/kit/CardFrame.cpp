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
    column_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

void CardFrame::addItem(QWidget* item, Qt::Alignment alignment) {
    column_->addWidget(item, 0, alignment);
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
