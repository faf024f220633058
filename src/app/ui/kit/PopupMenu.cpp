/*
 * Builds menus that share the palette and font of the widget they open from; the menu bar's go
 * through the same factory.
 */
#include "app/ui/kit/PopupMenu.h"

#include <QMenu>
#include <QMenuBar>

namespace pallinor {

QMenu* makePopupMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_WindowPropagation);
    return menu;
}

QMenu* addPopupMenu(QMenuBar* menuBar, const QString& title) {
    QMenu* menu = makePopupMenu(menuBar);
    menu->setTitle(title);
    menuBar->addMenu(menu);
    return menu;
}

} // namespace pallinor
