// RegistryTableModel: the rows of the Registries table on the kit's keyed model: apply() takes both runtimes' lists
// of each refresh and announces only the rows that changed, so selection, sort and scroll survive a refresh. Main
// thread only; the model owns its rows.
//   RegistryTableModel model;
//   model.apply(state.allRegistries());
#pragma once

#include "app/model/RegistryRow.h"
#include "app/ui/kit/KeyedTableModel.h"

namespace pallinor {

class RegistryTableModel final : public KeyedTableModel<RegistryRow> {
    Q_OBJECT

public:
    static constexpr int registryIDRole = Qt::UserRole + 1; // the row's id, in every column

    explicit RegistryTableModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

} // namespace pallinor
