/*
 * Makes small preconfigured widgets that the panels place in their own layouts. Each maker gives
 * its widget the caller's accessibility identifier and hands it to the given parent, which owns
 * it.
 */
#include "app/ui/panels/PanelParts.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace pallinor {

QPushButton* makeCloseButton(const char* identifier, QWidget* parent) {
    auto* button = new QPushButton("Close", parent);
    setAccessibilityIdentifier(button, identifier);
    setSymbol(button, "xmark");
    button->setShortcut(Qt::Key_Escape);
    return button;
}

QLabel* makeCaption(const char* identifier, QWidget* parent) {
    auto* caption = new QLabel(parent);
    setAccessibilityIdentifier(caption, identifier);
    // Plain text keeps QLabel from guessing at rich text, so an identifier containing markup
    // characters is shown as it is.
    caption->setTextFormat(Qt::PlainText);
    caption->setContentsMargins(4, 4, 4, 4);
    QFont font = caption->font();
    // The size is relative to the label's current font, so a 20 point font gives a 17 point
    // caption.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    caption->setFont(font);
    applySecondaryTextColor(caption);
    return caption;
}

void showCaption(QLabel* caption, const std::optional<std::string>& text) {
    caption->setVisible(text.has_value());
    caption->setText(text ? toQString(*text) : QString());
}

QProgressBar* makeSpinner(const char* identifier, QWidget* parent) {
    auto* spinner = new QProgressBar(parent);
    setAccessibilityIdentifier(spinner, identifier);
    // Equal minimum and maximum of 0 put QProgressBar into its busy state, which shows movement
    // without a known amount of work.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 10);
    return spinner;
}

InlineErrorLabel* makeWrappedErrorLabel(const char* identifier, int inset, QWidget* parent) {
    auto* label = new InlineErrorLabel(parent);
    setAccessibilityIdentifier(label, identifier);
    label->setContentsMargins(inset, inset, inset, inset);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace pallinor
