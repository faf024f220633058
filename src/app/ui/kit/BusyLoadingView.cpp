/*
 * Centres the indicator and its label as one block: the equal stretches above and below them share
 * the spare height, and each widget is centred across the width by its own alignment.
 */
#include "app/ui/kit/BusyLoadingView.h"

#include "app/ui/kit/BusyIndicator.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pallinor {

BusyLoadingView::BusyLoadingView(const QString& label, QWidget* parent)
    : QWidget(parent)
    , label_(new QLabel(label, this)) {
    label_->setTextFormat(Qt::PlainText);
    auto* indicator = new BusyIndicator(this);
    indicator->setFixedWidth(indicatorWidth);
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    column->addWidget(indicator, 0, Qt::AlignHCenter);
    column->addWidget(label_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

} // namespace pallinor
