/*
 * Draws the whole button itself instead of letting QPushButton do it. present() turns the run
 * state into a title, a symbol name kept as a property, and the dimmed flag; sizeHint() measures
 * the title, and paintEvent() reads all three, so the two must agree on insets and symbol size.
 */
#include "app/ui/kit/RunButton.h"

#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QPainter>

namespace pallinor {

namespace {

constexpr int horizontalInset = 12;
constexpr int verticalInset = 6;
constexpr int symbolGap = 6;
constexpr double buttonCornerRadius = 6;

} // namespace

RunButton::RunButton(QWidget* parent)
    : QPushButton(parent) {
    applyTextStyle(this, TextStyle::body, {.weight = QFont::DemiBold});
    setCursor(Qt::PointingHandCursor);
}

// Until the first call the button has no title. presented_ forces that call through, since a first
// present(false, ...) would otherwise match the initial running_ and change nothing.
void RunButton::present(bool running, bool enabled) {
    // The forms present their button after each keystroke: the title and symbol change only with the run.
    if (!presented_ || running != running_) {
        presented_ = true;
        running_ = running;
        setText(running ? QStringLiteral("Running...") : QStringLiteral("Run Container"));
        setProperty(symbolNameProperty, QString::fromLatin1(running ? "hourglass" : "play.fill"));
    }
    setEnabled(enabled);
    // Only a change of the fill paints it again here; a new title or enablement repaints it by itself.
    if (const bool dimmed = !enabled && !running; dimmed != dimmed_) {
        dimmed_ = dimmed;
        update();
    }
}

QSize RunButton::sizeHint() const {
    // The symbol is a square as high as the font. A title 100 wide in a font 16 high gives 100 +
    // 16 + 6 + 24 = 146 by 16 + 12 = 28.
    const QFontMetrics metrics(font());
    const int iconSize = metrics.height();
    return {metrics.horizontalAdvance(text()) + iconSize + symbolGap + 2 * horizontalInset,
            metrics.height() + 2 * verticalInset};
}

void RunButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor green = statusColor(this, AccessibleStatus::running);
    green.setAlphaF(dimmed_ ? dimmedOpacity : 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(green);
    painter.drawRoundedRect(QRectF(rect()), buttonCornerRadius, buttonCornerRadius);
    // Set only after the fill is drawn, for the symbol and title. The fill carries its own alpha,
    // and both together would fade it to about 0.3.
    painter.setOpacity(dimmed_ ? dimmedOpacity : 1.0);
    const int iconSize = fontMetrics().height();
    const QRect content = rect().adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    const std::string symbol = symbolName(this).toStdString();
    painter.drawPixmap(QRect(content.left(), content.top() + (content.height() - iconSize) / 2, iconSize, iconSize),
                       tintedSymbolPixmap(symbol, iconSize, Qt::white));
    painter.setPen(Qt::white);
    painter.drawText(content.adjusted(iconSize + symbolGap, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace pallinor
