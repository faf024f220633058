// FindById: finds a control by its accessibility identifier, as a user of assistive technology would: first a
// widget whose objectName is the identifier, then a row of an item view that carries it in
// accessibilityIdentifierRole. The search covers `root` and its descendants, or every top-level window when
// `root` is null. Main thread only.
//   auto* button = findWidgetById<QPushButton>("containers.delete", &window);
//   FoundById row = findById("container.row.web", &window);   // row.item->view, row.item->index
#pragma once

#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractItemView;

namespace pallinor::test {

struct FoundItem {
    QAbstractItemView* view = nullptr;
    QModelIndex index;
};

struct FoundById {
    QWidget* widget = nullptr;
    std::optional<FoundItem> item;

    explicit operator bool() const { return widget != nullptr || item.has_value(); }
};

FoundById findById(const QString& identifier, const QWidget* root = nullptr);

template<class Widget = QWidget>
Widget* findWidgetById(const QString& identifier, const QWidget* root = nullptr) {
    return qobject_cast<Widget*>(findById(identifier, root).widget);
}

} // namespace pallinor::test
