/*
 * Compares a widget's text with UTF-8 bytes in place, and builds a QString only once the two are
 * known to differ.
 */
#include "app/ui/kit/ShownText.h"

#include "app/ui/kit/AccessibilityIdentifier.h"

#include <QAnyStringView>
#include <QLineEdit>

namespace pallinor {

bool showsText(const QString& shown, std::string_view text) {
    // The size goes along because a string_view need not end in a null byte.
    return QAnyStringView::equal(shown, QUtf8StringView(text.data(), static_cast<qsizetype>(text.size())));
}

void showFieldText(QLineEdit* field, std::string_view text) {
    if (!showsText(field->text(), text)) {
        field->setText(toQString(text));
    }
}

} // namespace pallinor
