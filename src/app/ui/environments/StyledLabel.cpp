/*
 * Makes a QLabel owned by its parent, with its style and colour set once.
 */
#include "app/ui/environments/StyledLabel.h"

#include "app/ui/kit/ThemeColors.h"

#include <QLabel>

namespace pallinor {

QLabel* makeStyledLabel(const QString& text, TextStyle style, QWidget* parent, LabelLook look) {
    auto* label = new QLabel(text, parent);
    // Without this, QLabel would guess the format and could render text such as "<b>" as markup.
    label->setTextFormat(Qt::PlainText);
    applyTextStyle(label, style, look.variant);
    if (look.secondary) {
        applySecondaryTextColor(label);
    }
    return label;
}

} // namespace pallinor
