// ShownText: whether a widget already shows a UTF-8 text, found without making a QString, and a line edit brought
// up to a text only when it differs. The forms hand every field and message its value again after each keystroke;
// only a change may touch the widget, since a new text lays it out and paints it again. Main thread only.
//   if (!showsText(label->text(), message)) label->setText(toQString(message));
//   showFieldText(userField, options.userValue);   // untouched, cursor and all, when it shows the value
#pragma once

#include <QString>

#include <string_view>

class QLineEdit;

namespace pallinor {

bool showsText(const QString& shown, std::string_view text);
void showFieldText(QLineEdit* field, std::string_view text);

} // namespace pallinor
