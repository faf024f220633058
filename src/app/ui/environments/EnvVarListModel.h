// EnvVarListModel: the working rows of the environment set being edited, the one list the environment page and
// its variable editor share. The rows are shared objects: the editor changes a row in place and then tells the
// model, which announces that row alone (selection and scroll stay); appending and removing announce their rows;
// only a new set replaces the list as a whole. Each row carries its key-only symbol, its accessibility identifier
// "env.edited.row.<key>" and its label. Main thread only.
//   model->append(std::make_shared<EnvVarItem>("", "", false));
//   row->setValue("x"); model->rowChanged(row->id());
//   state.updateCurrentEnvironment(name, model->rowPointers());
#pragma once

#include "app/base/UUID.h"
#include "app/model/EnvVarItem.h"

#include <QAbstractListModel>

#include <memory>
#include <optional>
#include <vector>

namespace pallinor {

class EnvVarListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using Rows = std::vector<std::shared_ptr<EnvVarItem>>;

    // The row's value, shown under its key; absent for a key-only row.
    static constexpr int valueLineRole = Qt::UserRole + 1;
    static constexpr int keyOnlyRole = Qt::UserRole + 2;

    explicit EnvVarListModel(QObject* parent = nullptr);

    const Rows& rows() const { return rows_; }
    // The rows in order, as AppState saves them.
    std::vector<const EnvVarItem*> rowPointers() const;
    // The first row with the identifier, or null.
    std::shared_ptr<EnvVarItem> row(const UUID& id) const;
    std::optional<int> position(const UUID& id) const;

    void setRows(Rows rows);
    void append(std::shared_ptr<EnvVarItem> row);
    // Removes every row with the identifier.
    void remove(const UUID& id);
    // Call after changing a row's key, value or key-only flag.
    void rowChanged(const UUID& id);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    Rows rows_;
};

} // namespace pallinor
