// ThemeTintedSymbol: a shipped symbol in a theme colour (a status colour, the red of errors) that is drawn again
// in the colour as it is for the palette of the widget showing it whenever that palette changes. A switch of the
// appearance and a change of the accessibility options both reach every widget as a palette change, so an open
// sheet's marks follow them in place instead of keeping the colour they were built with. Each keeps the symbol's
// name in symbolNameProperty, as setSymbol does. Main thread only.
//   setSymbol(removeButton, "minus.circle", 16, &errorRed);
//   setSymbol(resultMark, "checkmark.circle.fill", 16, statusTint(AccessibleStatus::success));
//   model->setOfficialIcon(themeTintedSymbolIcon("checkmark.circle.fill", 16, table, statusTint(status)));
#pragma once

#include "app/ui/kit/ThemeColors.h"

#include <QIcon>

#include <string_view>

class QAbstractButton;
class QLabel;
class QWidget;

namespace pallinor {

// An icon that tints the symbol for `shownIn`'s palette each time it is drawn, at most `pixelSize` wide, for the
// items of a view or a picker. Once `shownIn` is gone it keeps the colour it drew last.
QIcon themeTintedSymbolIcon(std::string_view name, int pixelSize, QWidget* shownIn, ThemeColor tint);

// The button shows the symbol so; it repaints on a palette change like every widget.
void setSymbol(QAbstractButton* button, std::string_view name, int pixelSize, ThemeColor tint);

// The label shows the tinted pixmap, and a new one after each palette change that changes the colour, for as long
// as it shows that pixmap. A second call replaces the first; any other pixmap set on the label ends the following.
void setSymbol(QLabel* label, std::string_view name, int pixelSize, ThemeColor tint);

} // namespace pallinor
