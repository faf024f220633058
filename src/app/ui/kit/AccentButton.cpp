/*
 * Paints buttons by hand on the highlight colour: first the rounded fill, then the style's own
 * label on top. SegmentButton uses this only while checked and otherwise leaves the painting to
 * QPushButton.
 */
#include "app/ui/kit/AccentButton.h"

#include "app/ui/kit/SymbolRegistry.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace pallinor {

namespace {

constexpr qreal disabledOpacity = 0.4;
constexpr qreal segmentCornerRadius = 3;

} // namespace

// Must run during the button's paint event, as it opens a painter on the button itself.
void paintOnAccent(QPushButton* button, qreal cornerRadius) {
    QStylePainter painter(button);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!button->isEnabled()) {
        painter.setOpacity(disabledOpacity);
    }
    const QPalette& palette = button->palette();
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(QPalette::Active, QPalette::Highlight));
    // The half-pixel inset keeps the antialiased edge inside the widget: a button 80 wide is
    // filled from 0.5 to 79.5.
    painter.drawRoundedRect(QRectF(button->rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    const QColor text = palette.color(QPalette::Active, QPalette::HighlightedText);
    QStyleOptionButton option;
    option.initFrom(button);
    // The label is drawn as enabled even when the button is not, so the style does not grey it;
    // the opacity alone shows the disabled state.
    option.state |= QStyle::State_Enabled;
    option.text = button->text();
    option.iconSize = button->iconSize();
    if (const QString symbol = symbolName(button); !symbol.isEmpty()) {
        option.icon = QIcon(tintedSymbolPixmap(symbol.toStdString(), option.iconSize.height(), text));
    }
    option.palette.setColor(QPalette::ButtonText, text);
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
}

SegmentButton::SegmentButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent) {
    setCheckable(true);
}

void SegmentButton::paintEvent(QPaintEvent* event) {
    if (!isChecked()) {
        QPushButton::paintEvent(event);
        return;
    }
    paintOnAccent(this, segmentCornerRadius);
}

} // namespace pallinor
