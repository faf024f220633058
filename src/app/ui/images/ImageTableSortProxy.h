// ImageTableSortProxy: the sort of the Images table. Text columns compare the rows' own UTF-8 texts in the
// localized standard order (letter case aside, digit runs by value), Size by the parsed byte count and Creator by
// the creator's sort key (rows without one first); ties keep the rows' order. Starts sorted by Image, ascending.
// Main thread only; the source must be an ImageTableModel.
//   ImageTableSortProxy proxy;
//   proxy.setSourceModel(&model);
#pragma once

#include <QSortFilterProxyModel>

namespace pallinor {

class ImageTableSortProxy final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ImageTableSortProxy(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

} // namespace pallinor
