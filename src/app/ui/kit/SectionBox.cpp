/*
 * Stacks a title and the added rows in one column and paints a tinted rounded box behind them;
 * rows appear below the title in the order of the addRow calls.
 */
#include "app/ui/kit/SectionBox.h"

#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pallinor {

namespace {

constexpr int sectionRowSpacing = 12;
constexpr int sectionInset = 14;
constexpr qreal sectionCornerRadius = 12;
constexpr qreal fillOpacity = 0.08;

} // namespace

SectionBox::SectionBox(const QString& title, QWidget* parent)
    : QFrame(parent)
    , title_(new QLabel(title, this))
    , rows_(new QVBoxLayout(this)) {
    title_->setTextFormat(Qt::PlainText);
    applyTextStyle(title_, TextStyle::headline);
    rows_->setSpacing(sectionRowSpacing);
    rows_->setContentsMargins(sectionInset, sectionInset, sectionInset, sectionInset);
    rows_->addWidget(title_);
    // Maximum keeps the box from growing past its hint, so spare height in a page does not pull
    // the rows apart.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void SectionBox::addRow(QWidget* row) {
    rows_->addWidget(row);
}

void SectionBox::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is looked up at each paint, so a changed theme shows with the next repaint.
    QColor fill = secondaryTextColor(this);
    fill.setAlphaF(fillOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), sectionCornerRadius, sectionCornerRadius);
}

} // namespace pallinor
