/*
 * Stores one identifier as both object name and accessible name, so the two always match.
 */
#include "app/ui/kit/AccessibilityIdentifier.h"

#include <QWidget>

namespace pallinor {

void setAccessibilityIdentifier(QWidget* widget, std::string_view identifier) {
    const QString text = toQString(identifier);
    widget->setObjectName(text);
    widget->setAccessibleName(text);
}

} // namespace pallinor
