/*
 * Draws a named symbol in a colour worked out from the palette of the widget showing it, by two
 * routes. Buttons and view items get a QIcon whose engine asks the tint for its colour at each
 * pixmap request, so a repaint is enough to pick up a new one. A QLabel holds a finished pixmap,
 * so a child object filters the label's events and sets another pixmap when a palette change
 * yields another colour. Both setSymbol overloads also record the symbol's name as a property of
 * the widget.
 */
#include "app/ui/kit/ThemeTintedSymbol.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/SymbolRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace pallinor {

namespace {

class ThemeTintedSymbolEngine final : public QIconEngine {
public:
    // shownIn must be alive here: the tint runs once straight away, so lastColor_ holds a colour
    // even if the widget goes before the first draw. lastColor_ is initialised from tint_, so
    // tint_ has to stay declared before it.
    ThemeTintedSymbolEngine(std::string_view name, int pixelSize, QWidget* shownIn, ThemeColor tint)
        : name_(name)
        , pixelSize_(pixelSize)
        , shownIn_(shownIn)
        , tint_(std::move(tint))
        , lastColor_(tint_(shownIn)) {}

    QIconEngine* clone() const override { return new ThemeTintedSymbolEngine(*this); }
    QString key() const override { return QStringLiteral("ThemeTintedSymbol"); }

    QSize actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        // The side is bounded by the request and by pixelSize_: with 16, a request of 24 x 20
        // gives 16 x 16 and one of 12 x 20 gives 12 x 12.
        const int side = std::min({size.width(), size.height(), pixelSize_});
        return {side, side};
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const int side = actualSize(size, mode, state).width();
        if (shownIn_) {
            lastColor_ = tint_(shownIn_);
        }
        const auto key = std::make_tuple(lastColor_.rgba(), side, mode);
        if (const auto drawn = drawn_.find(key); drawn != drawn_.end()) {
            return drawn->second;
        }
        QPixmap tinted = tintedSymbolPixmap(name_, side, lastColor_);
        // As an icon made of a pixmap looks when disabled or in a selected row.
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            QStyleOption option;
            option.palette = shownIn_ ? shownIn_->palette() : QApplication::palette();
            tinted = QApplication::style()->generatedIconPixmap(mode, tinted, &option);
        }
        return drawn_.emplace(key, tinted).first->second;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

private:
    std::string name_;
    int pixelSize_;
    // A QIcon can be copied and outlive the widget; this pointer is null then, and pixmap() goes
    // on with lastColor_.
    QPointer<QWidget> shownIn_;
    ThemeColor tint_;
    QColor lastColor_;
    // One pixmap per colour, size and mode: a theme has few colours, and a view draws an icon on every paint.
    std::map<std::tuple<QRgb, int, QIcon::Mode>, QPixmap> drawn_;
};

// Lives as a child of the label it draws on and watches its palette changes.
class LabelSymbolFollower final : public QObject {
public:
    explicit LabelSymbolFollower(QLabel* label)
        : QObject(label)
        , label_(label) {
        label->installEventFilter(this);
    }

    void show(std::string_view name, int pixelSize, ThemeColor tint) {
        name_ = std::string(name);
        pixelSize_ = pixelSize;
        tint_ = std::move(tint);
        // Drawn without comparing colours, since the name or the size may be new while the colour
        // is the same.
        draw(tint_(label_));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Equal keys mean the label still shows the pixmap drawn here. After a setPixmap from
        // elsewhere they differ, and palette changes are ignored until show() draws again.
        if (watched == label_ && event->type() == QEvent::PaletteChange && label_->pixmap().cacheKey() == shownKey_) {
            if (const QColor wanted = tint_(label_); wanted != shownColor_) {
                draw(wanted);
            }
        }
        return false;
    }

private:
    void draw(const QColor& color) {
        label_->setPixmap(tintedSymbolPixmap(name_, pixelSize_, color));
        shownColor_ = color;
        // Has to be read after setPixmap: with the key of the previous pixmap, eventFilter would
        // take this one for a foreign pixmap and stop following.
        shownKey_ = label_->pixmap().cacheKey();
    }

    QLabel* label_;
    std::string name_;
    int pixelSize_ = 0;
    ThemeColor tint_;
    QColor shownColor_;
    qint64 shownKey_ = 0;
};

} // namespace

QIcon themeTintedSymbolIcon(std::string_view name, int pixelSize, QWidget* shownIn, ThemeColor tint) {
    return QIcon(new ThemeTintedSymbolEngine(name, pixelSize, shownIn, std::move(tint)));
}

void setSymbol(QAbstractButton* button, std::string_view name, int pixelSize, ThemeColor tint) {
    button->setIcon(themeTintedSymbolIcon(name, pixelSize, button, std::move(tint)));
    button->setProperty(symbolNameProperty, toQString(name));
}

void setSymbol(QLabel* label, std::string_view name, int pixelSize, ThemeColor tint) {
    LabelSymbolFollower* follower = nullptr;
    // Reusing the follower found keeps a single event filter on the label however often its symbol
    // is set.
    for (QObject* child : label->children()) {
        if (auto* found = dynamic_cast<LabelSymbolFollower*>(child)) {
            follower = found;
            break;
        }
    }
    if (follower == nullptr) {
        follower = new LabelSymbolFollower(label);
    }
    follower->show(name, pixelSize, std::move(tint));
    label->setProperty(symbolNameProperty, toQString(name));
}

} // namespace pallinor
