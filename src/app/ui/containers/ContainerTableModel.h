// ContainerTableModel: the rows of the container table, keyed by container id. apply() takes the list of each
// refresh and announces only what changed (removed, inserted and moved rows, changed rows), never a reset, so
// the selection, the sort and the scroll position of the views over it survive a refresh. The same id in both
// runtimes' lists gives two rows, told apart by their order. Main thread only; the model owns its rows.
//   ContainerTableModel model;
//   model.setBusyTest([&state](const std::string& id) { return state.containerIsBusy(id); });
//   model.apply(state.allContainers());
#pragma once

#include "app/model/ContainerRow.h"
#include "app/ui/containers/ContainerTableColumn.h"

#include <QAbstractTableModel>
#include <QColor>

#include <functional>
#include <string>
#include <vector>

namespace pallinor {

class ContainerTableModel final : public QAbstractTableModel {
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

    void apply(std::vector<ContainerRow> rows);
    const std::vector<ContainerRow>& rows() const { return rows_; }
    const ContainerRow& rowAt(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void removeRowsMissingFrom(const std::vector<std::string>& newKeys);
    void emitChangedRuns(const std::vector<int>& changedRows);

    std::vector<ContainerRow> rows_;
    std::vector<std::string> keys_; // parallel to rows_
    BusyTest isBusy_;
    QColor secondaryTextColor_ = Qt::gray;
};

} // namespace pallinor
