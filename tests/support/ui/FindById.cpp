/*
 * Looks for an identifier in two passes over the same list of windows: widgets by objectName
 * first, then the rows of item views. The passes are separate loops, so a widget in the last
 * window wins over a row in the first. The result holds a widget or an item, or neither when
 * nothing matches.
 */
#include "support/ui/FindById.h"

#include "app/ui/kit/AccessibilityIdentifier.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>

#include <vector>

namespace pallinor::test {

namespace {

std::vector<QWidget*> roots(const QWidget* root) {
    if (root) {
        return {const_cast<QWidget*>(root)};
    }
    std::vector<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        windows.push_back(window);
    }
    return windows;
}

// Depth first, and the first match wins. Each column of a row is checked, but children are looked
// for under column 0, where Qt models by convention hang them.
std::optional<QModelIndex> findRow(const QAbstractItemModel& model, const QModelIndex& parent,
                                   const QString& identifier) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QModelIndex index = model.index(row, column, parent);
            if (model.data(index, accessibilityIdentifierRole).toString() == identifier) {
                return index;
            }
        }
        const QModelIndex first = model.index(row, 0, parent);
        if (model.hasChildren(first)) {
            if (std::optional<QModelIndex> found = findRow(model, first, identifier)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

} // namespace

FoundById findById(const QString& identifier, const QWidget* root) {
    const std::vector<QWidget*> windows = roots(root);
    for (QWidget* window : windows) {
        // findChild searches descendants and leaves out the window itself, hence the separate
        // check.
        if (window->objectName() == identifier) {
            return {window, std::nullopt};
        }
        if (auto* widget = window->findChild<QWidget*>(identifier)) {
            return {widget, std::nullopt};
        }
    }
    for (QWidget* window : windows) {
        std::vector<QAbstractItemView*> views;
        // The root may itself be the view, which findChildren would not list.
        if (auto* view = qobject_cast<QAbstractItemView*>(window)) {
            views.push_back(view);
        }
        for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
            views.push_back(view);
        }
        for (QAbstractItemView* view : views) {
            if (view->model()) {
                // Starts at the model's top, so rows that are scrolled away or collapsed are found
                // too.
                if (std::optional<QModelIndex> index = findRow(*view->model(), QModelIndex(), identifier)) {
                    return {nullptr, FoundItem{view, *index}};
                }
            }
        }
    }
    return {};
}

} // namespace pallinor::test
