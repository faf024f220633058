#include "app/ui/kit/InlineErrorLabel.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

namespace pallinor {

InlineErrorLabel::InlineErrorLabel(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    applyTextStyle(this, TextStyle::caption);
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, errorRed(this));
    setPalette(colors);
    hide();
}

void InlineErrorLabel::setMessage(const std::optional<std::string>& message) {
    setText(message ? toQString(*message) : QString());
    setVisible(message.has_value() && !message->empty());
}

} // namespace pallinor
