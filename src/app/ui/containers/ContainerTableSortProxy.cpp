#include "app/ui/containers/ContainerTableSortProxy.h"

#include "app/ui/containers/ContainerTableColumn.h"
#include "app/ui/containers/ContainerTableModel.h"

namespace pallinor {

ContainerTableSortProxy::ContainerTableSortProxy(QObject* parent)
    : QSortFilterProxyModel(parent) {
    setSortRole(ContainerTableModel::sortKeyRole);
    // Rows that change while a column is sorted move to their place at once.
    setDynamicSortFilter(true);
}

void ContainerTableSortProxy::sort(int column, Qt::SortOrder order) {
    if (column == static_cast<int>(ContainerTableColumn::action)) {
        return;
    }
    QSortFilterProxyModel::sort(column, order);
}

} // namespace pallinor
