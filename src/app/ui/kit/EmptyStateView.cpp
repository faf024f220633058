#include "app/ui/kit/EmptyStateView.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace pallinor {

namespace {

void scaleFont(QLabel* label, double factor, QFont::Weight weight) {
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    label->setFont(font);
}

void useSecondaryColor(QLabel* label) {
    applySecondaryTextColor(label);
}

} // namespace

EmptyStateView::EmptyStateView(const std::string& title, const std::string& systemImage, const std::string& message,
                               QWidget* parent)
    : QWidget(parent)
    , symbol_(new QLabel(this))
    , title_(new QLabel(toQString(title), this))
    , message_(new QLabel(toQString(message), this)) {
    setSymbol(symbol_, systemImage, symbolPixelSize);
    symbol_->setAlignment(Qt::AlignCenter);
    scaleFont(title_, 1.25, QFont::DemiBold);
    title_->setAlignment(Qt::AlignCenter);
    title_->setTextFormat(Qt::PlainText);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    scaleFont(message_, 0.95, QFont::Normal);
    useSecondaryColor(message_);
    // A wrapping label asks its layout for a height it only knows once its width is fixed, so both are fixed here:
    // the text's own width up to the limit, and the height the wrapped lines need at that width.
    const int width = std::min(messageMaximumWidth, message_->fontMetrics().horizontalAdvance(message_->text()) + 2);
    message_->setFixedWidth(width);
    message_->setFixedHeight(message_->heightForWidth(width));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(symbol_, 0, Qt::AlignHCenter);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    layout->addWidget(message_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

} // namespace pallinor
