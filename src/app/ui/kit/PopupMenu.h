// PopupMenu: the menus of a window (its menu bar's and its context menus). A menu is a window of its own and takes
// nothing from its parent by default; these take the palette and font of the window they open from and follow
// their changes, so a dark window's menus are dark. Main thread only; the parent owns the menu.
//   QMenu* menu = makePopupMenu(table);
//   QMenu* file = addPopupMenu(menuBar, "File");
#pragma once

#include <QString>

class QMenu;
class QMenuBar;
class QWidget;

namespace pallinor {

QMenu* makePopupMenu(QWidget* parent);
QMenu* addPopupMenu(QMenuBar* menuBar, const QString& title);

} // namespace pallinor
