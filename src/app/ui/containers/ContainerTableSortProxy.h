// ContainerTableSortProxy: the sort of the container table. Until a header is clicked it keeps the order the page
// supplies (both runtimes' lists, one after the other); a click sorts by that column's text, ties keeping the
// page's order. The Action column is not sortable: sorting by it is ignored. Main thread only.
//   ContainerTableSortProxy proxy;
//   proxy.setSourceModel(&model);
//   proxy.sort(static_cast<int>(ContainerTableColumn::creator));   // rows without a creator first
#pragma once

#include <QSortFilterProxyModel>

namespace pallinor {

class ContainerTableSortProxy final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ContainerTableSortProxy(QObject* parent = nullptr);

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
};

} // namespace pallinor
