/*
 * Switches one widget between a dot it paints itself and two labels placed by a layout. setStatus
 * stores the status and shows or hides the labels; paintEvent puts the same question to
 * showsAccessibleForm, so the dot is left out when the labels show. A change of the display
 * options runs setStatus again with the stored status.
 */
#include "app/ui/kit/StatusDotView.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ThemeTintedSymbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace pallinor {

StatusDotView::StatusDotView(const QString& accessibleName, QWidget* parent)
    : QWidget(parent)
    , symbol_(new QLabel(this))
    , text_(new QLabel(this)) {
    setAccessibleName(accessibleName);
    applyTextStyle(text_, TextStyle::caption2);
    applySecondaryTextColor(text_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(symbol_);
    layout->addWidget(text_);
    // Hidden labels take no room in the layout, so this minimum is what keeps space for the
    // painted dot.
    setMinimumSize(dotSize, dotSize);
    setStatus(shown_);
    // The toolbar's dots outlive every page: they take a change of the options themselves.
    followAccessibilityDisplayOptions(this, [this] { setStatus(shown_); });
}

bool StatusDotView::showsAccessibleForm() const {
    const AccessibleTheme theme = accessibleTheme(this);
    return theme.increaseContrast || theme.differentiateWithoutColor;
}

void StatusDotView::setStatus(RuntimeStatus shown) {
    // The parameter is a copy, so passing shown_ itself, as the constructor does, is harmless.
    shown_ = std::move(shown);
    setAccessibleDescription(toQString(shown_.text));
    const bool accessible = showsAccessibleForm();
    symbol_->setVisible(accessible);
    text_->setVisible(accessible);
    if (accessible) {
        setSymbol(symbol_, statusSymbolName(shown_.status), 14, statusTint(shown_.status));
        text_->setText(toQString(shown_.text));
    }
    update();
}

void StatusDotView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (showsAccessibleForm()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(statusColor(this, shown_.status));
    // Centred vertically at the left edge: a height of 20 puts the top at (20 - 8) / 2 = 6.
    painter.drawEllipse(QRectF(0, (height() - dotSize) / 2.0, dotSize, dotSize));
}

} // namespace pallinor
