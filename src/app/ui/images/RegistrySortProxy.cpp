/*
 * Orders table rows by comparing the texts of registrySortKey(), not the displayed cells. The
 * source model must be a RegistryTableModel, since lessThan() casts to it without a check.
 */
#include "app/ui/images/RegistrySortProxy.h"

#include "app/model/LocalizedTextOrder.h"
#include "app/ui/images/RegistryTableColumn.h"
#include "app/ui/images/RegistryTableModel.h"

#include <array>

namespace pallinor {

RegistrySortProxy::RegistrySortProxy(QObject* parent)
    : QSortFilterProxyModel(parent) {
    // Rows that change while sorted move to their place at once.
    setDynamicSortFilter(true);
}

// The first key that differs decides. When the sorted column is itself a tie-breaker it is
// compared twice, which changes nothing. Rows equal in all keys give false both ways, as a strict
// ordering requires. A descending sort swaps the arguments, so the tie-breakers run backwards too.
bool RegistrySortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto* model = static_cast<const RegistryTableModel*>(sourceModel());
    const RegistryRow& a = model->rowAt(left.row());
    const RegistryRow& b = model->rowAt(right.row());
    const std::array<RegistryTableColumn, 4> keys = {static_cast<RegistryTableColumn>(left.column()),
                                                     RegistryTableColumn::runtime, RegistryTableColumn::registry,
                                                     RegistryTableColumn::source};
    for (const RegistryTableColumn column : keys) {
        const std::weak_ordering order =
            localizedStandardCompare(registrySortKey(a, column), registrySortKey(b, column));
        if (order != 0) {
            return order < 0;
        }
    }
    return false;
}

} // namespace pallinor
