/*
 * Keeps the value as a dynamic property on the widget itself, so it goes when the widget goes. The
 * first value set installs an interface factory, which answers only for widgets carrying that
 * property; the interface it makes reads the text back from the widget at each query, so it holds
 * no copy that could go stale.
 */
#include "app/ui/kit/AccessibilityValue.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace pallinor {

namespace {

constexpr const char* valueProperty = "accessibilityValue";

class ValuedAccessibleWidget : public QAccessibleWidget {
public:
    explicit ValuedAccessibleWidget(QWidget* widget)
        : QAccessibleWidget(widget) {}

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? accessibilityValue(widget()) : QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* valuedInterface(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || !widget->property(valueProperty).isValid()) {
        return nullptr;
    }
    return new ValuedAccessibleWidget(widget);
}

} // namespace

void setAccessibilityValue(QWidget* widget, const QString& value) {
    static const bool installed = [] {
        QAccessible::installFactory(valuedInterface);
        return true;
    }();
    (void)installed;
    // Compared before the property is overwritten: afterwards the two would be equal and no change
    // would be announced.
    const bool changed = accessibilityValue(widget) != value;
    widget->setProperty(valueProperty, value);
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(widget, value);
        QAccessible::updateAccessibility(&event);
    }
}

QString accessibilityValue(const QWidget* widget) {
    return widget->property(valueProperty).toString();
}

} // namespace pallinor
