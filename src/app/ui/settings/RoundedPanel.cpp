/*
 * Draws the rounded boxes of the page and the accent fill of prominent buttons. A panel stacks its
 * items in one column and paints its own background beneath them, with the kind chosen at
 * construction fixing radius, inset and spacing. The accent fill works from outside the button: an
 * event filter takes over its paint events, so no button subclass is needed.
 */
#include "app/ui/settings/RoundedPanel.h"

#include "app/ui/kit/AccentButton.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace pallinor {

namespace {

constexpr qreal cardRadius = 14;
constexpr int cardInset = 18;
constexpr int cardSpacing = 12;
constexpr qreal chipRadius = 10;
constexpr int panelChipSpacing = 2;

constexpr qreal prominentRadius = 5;

// Paints its button on the accent, read from the palette the button has when it is painted.
class ProminentFill final : public QObject {
public:
    // The button is the parent as well as the watched object, so the filter is destroyed with it.
    // Installing a filter does not repaint anything, hence the update.
    explicit ProminentFill(QPushButton* button)
        : QObject(button)
        , button_(button) {
        button->installEventFilter(this);
        button->update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != button_ || event->type() != QEvent::Paint) {
            return false;
        }
        paintOnAccent(button_, prominentRadius);
        // Returning true keeps the button's own paintEvent from running, so whatever should be
        // visible has to come from paintOnAccent. Other events pass through untouched.
        return true;
    }

private:
    QPushButton* button_;
};

} // namespace

RoundedPanel::RoundedPanel(Kind kind, QWidget* parent)
    : QFrame(parent)
    , cornerRadius_(kind == Kind::card ? cardRadius : chipRadius)
    , column_(new QVBoxLayout(this)) {
    // QMargins takes left, top, right, bottom: a chip has 12 at the sides and 8 above and below.
    column_->setContentsMargins(kind == Kind::card ? QMargins(cardInset, cardInset, cardInset, cardInset)
                                                   : QMargins(12, 8, 12, 8));
    column_->setSpacing(kind == Kind::card ? cardSpacing : panelChipSpacing);
    column_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

RoundedPanel* RoundedPanel::card(const QString& title, QWidget* parent) {
    auto* panel = new RoundedPanel(Kind::card, parent);
    auto* heading = new QLabel(title, panel);
    heading->setTextFormat(Qt::PlainText);
    applyTextStyle(heading, TextStyle::headline);
    // Added before the panel is returned, so the heading stays above whatever the caller adds.
    panel->addItem(heading);
    return panel;
}

void RoundedPanel::addItem(QWidget* item) {
    column_->addWidget(item);
}

void RoundedPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The colour is looked up at each paint rather than stored, so a repaint after a theme change
    // picks up the new one. Without a pen the fill has no outline, which would otherwise straddle
    // the edge and be cut off.
    painter.setBrush(controlBackgroundColor(this));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
}

void setProminent(QPushButton* button, bool prominent) {
    button->setProperty("prominent", prominent);
    auto* fill = button->findChild<ProminentFill*>(QString(), Qt::FindDirectChildrenOnly);
    if (prominent && !fill) {
        new ProminentFill(button);
    } else if (!prominent && fill) {
        delete fill;
        button->update();
    }
}

} // namespace pallinor
