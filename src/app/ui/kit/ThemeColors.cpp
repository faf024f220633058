#include "app/ui/kit/ThemeColors.h"

#include "app/model/StandardColor.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace pallinor {

namespace {

std::shared_ptr<const AccessibilityDisplayOptionsSource>& optionsSource() {
    static std::shared_ptr<const AccessibilityDisplayOptionsSource> source =
        std::make_shared<NoAccessibilityDisplayOptions>();
    return source;
}

struct DisplayOptionsFollower {
    QPointer<QObject> context;
    std::function<void()> changed;
};

std::vector<DisplayOptionsFollower>& displayOptionsFollowers() {
    static std::vector<DisplayOptionsFollower> followers;
    return followers;
}

// Lives as a child of the widget it tints and watches its palette changes.
class TextColorFollower final : public QObject {
public:
    TextColorFollower(QWidget* widget, ThemeColor color)
        : QObject(widget)
        , widget_(widget) {
        widget->installEventFilter(this);
        setColor(std::move(color));
    }

    void setColor(ThemeColor color) {
        color_ = std::move(color);
        tint();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::PaletteChange) {
            tint();
        }
        return false;
    }

private:
    // Setting the palette sends another change, which finds the colours in place and stops.
    void tint() {
        const QColor wanted = color_(widget_);
        QPalette colors = widget_->palette();
        if (colors.color(QPalette::WindowText) == wanted && colors.color(QPalette::Text) == wanted) {
            return;
        }
        colors.setColor(QPalette::WindowText, wanted);
        colors.setColor(QPalette::Text, wanted);
        widget_->setPalette(colors);
    }

    QWidget* widget_;
    ThemeColor color_;
};

// A widget derives its theme colours again when its palette changes (the text tints, the log areas, the match
// colours), so every widget of every open window, the help window and open sheets among them, is told of a change of
// the options as of a change of its palette: each takes the new colours in place and keeps what was typed in it.
void retellThemeToEveryWidget() {
    const QWidgetList all = QApplication::allWidgets();
    std::vector<QPointer<QWidget>> widgets(all.begin(), all.end());
    for (const QPointer<QWidget>& widget : widgets) {
        // One told before may have deleted it.
        if (widget) {
            QEvent change(QEvent::PaletteChange);
            QCoreApplication::sendEvent(widget, &change);
        }
    }
}

} // namespace

QColor toQColor(const SRGBColor& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

SRGBColor toSRGBColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

ColorScheme colorSchemeOf(const QPalette& palette) {
    constexpr int midGrey = 128;
    return palette.color(QPalette::Window).lightness() < midGrey ? ColorScheme::dark : ColorScheme::light;
}

void setAccessibilityDisplayOptionsSource(std::shared_ptr<const AccessibilityDisplayOptionsSource> source) {
    if (!source) {
        return;
    }
    const bool changed = source->read() != optionsSource()->read();
    optionsSource() = std::move(source);
    if (changed) {
        announceAccessibilityDisplayOptionsChanged();
    }
}

void followAccessibilityDisplayOptions(QObject* context, std::function<void()> changed) {
    std::erase_if(displayOptionsFollowers(), [](const DisplayOptionsFollower& follower) { return !follower.context; });
    displayOptionsFollowers().push_back({context, std::move(changed)});
}

void announceAccessibilityDisplayOptionsChanged() {
    std::erase_if(displayOptionsFollowers(), [](const DisplayOptionsFollower& follower) { return !follower.context; });
    // A follower may rebuild widgets that follow in turn, or delete others: the list as it stood is told, and a
    // follower gone meanwhile is skipped.
    const std::vector<DisplayOptionsFollower> followers = displayOptionsFollowers();
    for (const DisplayOptionsFollower& follower : followers) {
        if (follower.context) {
            follower.changed();
        }
    }
    retellThemeToEveryWidget();
}

bool systemReducesMotion() {
    return optionsSource()->read().reduceMotion;
}

AccessibleTheme accessibleTheme(const QWidget* widget) {
    return AccessibleTheme::current(*optionsSource(), colorSchemeOf(widget->palette()));
}

QColor statusColor(const QWidget* widget, AccessibleStatus status) {
    return toQColor(accessibleTheme(widget).statusColor(status));
}

ThemeColor statusTint(AccessibleStatus status) {
    return [status](const QWidget* widget) {
        return statusColor(widget, status);
    };
}

QColor errorRed(const QWidget* widget) {
    return statusColor(widget, AccessibleStatus::unavailable);
}

QColor statusTextColor(const QWidget* widget, AccessibleStatus status) {
    AccessibleTheme theme = accessibleTheme(widget);
    theme.increaseContrast = true;
    return toQColor(theme.statusColor(status));
}

QColor errorTextRed(const QWidget* widget) {
    return statusTextColor(widget, AccessibleStatus::unavailable);
}

QColor secondaryTextColor(const QWidget* widget) {
    return toQColor(standardColor(StandardColor::secondaryText, colorSchemeOf(widget->palette())));
}

QColor controlBackgroundColor(const QWidget* widget) {
    return toQColor(standardColor(StandardColor::controlBackground, colorSchemeOf(widget->palette())));
}

QColor separatorColor(const QWidget* widget) {
    return toQColor(standardColor(StandardColor::separator, colorSchemeOf(widget->palette())));
}

QColor textBackgroundColor(const QWidget* widget) {
    return toQColor(standardColor(StandardColor::textBackground, colorSchemeOf(widget->palette())));
}

QColor linkColor(const QWidget* widget) {
    return toQColor(standardColor(StandardColor::blue, colorSchemeOf(widget->palette())));
}

void followTextColor(QWidget* widget, ThemeColor color) {
    for (QObject* child : widget->children()) {
        if (auto* follower = dynamic_cast<TextColorFollower*>(child)) {
            follower->setColor(std::move(color));
            return;
        }
    }
    new TextColorFollower(widget, std::move(color));
}

void applySecondaryTextColor(QWidget* widget) {
    followTextColor(widget, &secondaryTextColor);
}

std::string_view statusSymbolName(AccessibleStatus status) {
    switch (status) {
    case AccessibleStatus::running:
    case AccessibleStatus::success:
        return "checkmark.circle.fill";
    case AccessibleStatus::warning:
        return "exclamationmark.triangle.fill";
    case AccessibleStatus::unavailable:
        return "xmark.octagon.fill";
    case AccessibleStatus::unknown:
        break;
    }
    return "questionmark.circle";
}

} // namespace pallinor
