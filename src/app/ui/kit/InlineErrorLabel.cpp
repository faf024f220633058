#include "app/ui/kit/InlineErrorLabel.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/ShownText.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

namespace pallinor {

InlineErrorLabel::InlineErrorLabel(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    applyTextStyle(this, TextStyle::caption);
    followTextColor(this, &errorTextRed);
    hide();
}

void InlineErrorLabel::setMessage(const std::optional<std::string>& message) {
    // Forms hand every label its message again after each keystroke: an unchanged one is left alone.
    const std::string_view text = message ? std::string_view(*message) : std::string_view();
    if (!showsText(this->text(), text)) {
        setText(toQString(text));
    }
    setVisible(!text.empty());
}

} // namespace pallinor
