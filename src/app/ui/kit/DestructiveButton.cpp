#include "app/ui/kit/DestructiveButton.h"

#include <QPushButton>

namespace pallinor {

namespace {

// A disabled button's red lets the window show through, so it reads as not pressable in either appearance.
QColor faded(QColor red) {
    red.setAlphaF(0.4F);
    return red;
}

} // namespace

QColor destructiveFillColor() {
    return QColor::fromRgbF(0.72F, 0, 0);
}

void styleAsDestructive(QPushButton* button) {
    const QColor red = destructiveFillColor();
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                         " border-radius: 4px; padding: 6px 12px; }"
                                         " QPushButton:disabled { background-color: %2; }")
                              .arg(red.name(), faded(red).name(QColor::HexArgb)));
}

} // namespace pallinor
