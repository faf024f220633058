// LayoutRows: the rows and columns screens stack their small pieces in: a row of widgets centred vertically at the
// leading edge (flexible space after them), a leading column (what wraps fills its width), and a label of plain
// text in a text style, in the secondary colour when asked, so runtime texts are never read as markup. Main thread
// only.
//   card->addItem(leadingRow({symbol, title}, 8));
//   auto* heading = plainTextLabel("Service Management", TextStyle::headline, card);
#pragma once

#include "app/ui/kit/TextStyles.h"

#include <QString>

#include <initializer_list>

class QLabel;
class QWidget;

namespace pallinor {

QWidget* leadingRow(std::initializer_list<QWidget*> items, int spacing = 12);
QWidget* leadingColumn(std::initializer_list<QWidget*> items, int spacing);

enum class TextTone { primary, secondary };

QLabel* plainTextLabel(const QString& text, TextStyle style, QWidget* parent, TextTone tone = TextTone::primary);

} // namespace pallinor
