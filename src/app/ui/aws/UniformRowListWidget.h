// UniformRowListWidget: a QListWidget whose rows all have the one size its delegate gives, whatever they hold,
// so a row whose text or data changed is repainted alone. QListView would otherwise lay out every row again
// (asking the delegate for each size) and repaint the whole list on each change of a row's data. Rows span
// the list's width; inserting, removing and resizing lay the rows out as usual. The delegate's size hint must
// not depend on the row's data. Main thread only.
//   auto* list = new UniformRowListWidget(parent);
//   list->setItemDelegate(new AWSProfileRowDelegate(list));
#pragma once

#include <QListWidget>

namespace pallinor {

class UniformRowListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit UniformRowListWidget(QWidget* parent = nullptr);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
};

} // namespace pallinor
