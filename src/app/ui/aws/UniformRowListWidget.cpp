#include "app/ui/aws/UniformRowListWidget.h"

namespace pallinor {

UniformRowListWidget::UniformRowListWidget(QWidget* parent)
    : QListWidget(parent) {
    setUniformItemSizes(true);
}

void UniformRowListWidget::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                       const QList<int>& roles) {
    // QListView's own handling only relays the rows out; with sizes that never change, repainting the changed
    // rows is all there is to do.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

} // namespace pallinor
