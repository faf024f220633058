#include "app/ui/kit/SectionBox.h"

#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pallinor {

namespace {

constexpr int rowSpacing = 12;
constexpr int inset = 14;
constexpr qreal cornerRadius = 12;
constexpr qreal fillOpacity = 0.08;

} // namespace

SectionBox::SectionBox(const QString& title, QWidget* parent)
    : QFrame(parent)
    , title_(new QLabel(title, this))
    , rows_(new QVBoxLayout(this)) {
    title_->setTextFormat(Qt::PlainText);
    applyTextStyle(title_, TextStyle::headline);
    rows_->setSpacing(rowSpacing);
    rows_->setContentsMargins(inset, inset, inset, inset);
    rows_->addWidget(title_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void SectionBox::addRow(QWidget* row) {
    rows_->addWidget(row);
}

void SectionBox::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = secondaryTextColor(this);
    fill.setAlphaF(fillOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

} // namespace pallinor
