// ContainerTableModel: the rows of the container table, keyed by container id (the kit's keyed apply: only what
// changed is announced, never a reset). Main thread only; the model owns its rows.
//   ContainerTableModel model;
//   model.setBusyTest([&state](const std::string& id) { return state.containerIsBusy(id); });
//   model.apply(state.allContainers());
#pragma once

#include "app/model/ContainerRow.h"
#include "app/ui/containers/ContainerTableColumn.h"
#include "app/ui/kit/KeyedTableModel.h"

#include <QColor>

#include <functional>
#include <string>

namespace pallinor {

class ContainerTableModel final : public KeyedTableModel<ContainerRow> {
    Q_OBJECT

public:
    enum Role {
        containerIDRole = Qt::UserRole + 1, // the row's id, in every column
        sortKeyRole,                        // the text the column sorts by
        actionSymbolRole,                   // the Action column's symbol name, empty when the row has none
        actionEnabledRole,                  // whether the Action column's button can be pressed
    };
    // The Action and State cells also carry "container.row.<id>.action" and ".state" in the kit's
    // accessibilityIdentifierRole.
    using BusyTest = std::function<bool(const std::string& id)>;

    explicit ContainerTableModel(QObject* parent = nullptr);

    // Whether a row's action is in flight; the Action column is disabled while it holds. Nothing is busy
    // until one is given.
    void setBusyTest(BusyTest test);
    // The busy markers changed: the Action column is drawn again.
    void refreshActionAvailability();
    // The colour of the Creator column's em dash for rows without a creator.
    void setSecondaryTextColor(const QColor& color);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    BusyTest isBusy_;
    QColor secondaryTextColor_ = Qt::gray;
};

} // namespace pallinor
