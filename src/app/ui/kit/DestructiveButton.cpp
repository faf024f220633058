#include "app/ui/kit/DestructiveButton.h"

#include "app/ui/kit/ThemeColors.h"

#include <QPushButton>

namespace pallinor {

void styleAsDestructive(QPushButton* button) {
    const QColor red = errorRed(button);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                         " border-radius: 4px; padding: 6px 12px; }"
                                         " QPushButton:disabled { background-color: %2; }")
                              .arg(red.name(), red.lighter(150).name()));
}

} // namespace pallinor
