/*
 * The base style paints first and this style only adds a stroke on top, so a light palette or
 * another primitive leaves the base drawing untouched.
 */
#include "app/ui/kit/ControlOutlineStyle.h"

#include "app/ui/kit/ThemeColors.h"

#include <QPainter>
#include <QStyleOption>

namespace pallinor {

namespace {

constexpr qreal boxCornerRadius = 2;

} // namespace

ControlOutlineStyle::ControlOutlineStyle(QStyle* base)
    : QProxyStyle(base) {}

QColor ControlOutlineStyle::darkOutlineColor() {
    return {128, 128, 133};
}

void ControlOutlineStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                        const QWidget* widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool outlined =
        element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton || element == PE_FrameLineEdit;
    if (!outlined || colorSchemeOf(option->palette) != ColorScheme::dark) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(darkOutlineColor(), 1));
    // A pen 1 wide is centred on its path, so the half-pixel inset keeps the line inside the
    // control's rect: across a width from 0 to 16 the path runs from 0.5 to 15.5 and the line
    // covers 0 to 1 and 15 to 16.
    const QRectF edge = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorRadioButton) {
        painter->drawEllipse(edge);
    } else {
        painter->drawRoundedRect(edge, boxCornerRadius, boxCornerRadius);
    }
    painter->restore();
}

} // namespace pallinor
