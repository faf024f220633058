// RegistrySortProxy: the order of the Registries table. Every column compares its text in the localized standard
// order (letter case set aside, digit runs by value) on the rows' own texts; ties fall to runtime, then host, then
// source, so the first order, by Runtime ascending, is runtime, host, source. Main thread only.
//   RegistrySortProxy proxy;
//   proxy.setSourceModel(&model);
//   proxy.sort(static_cast<int>(RegistryTableColumn::runtime));
#pragma once

#include <QSortFilterProxyModel>

namespace pallinor {

class RegistrySortProxy final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit RegistrySortProxy(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

} // namespace pallinor
