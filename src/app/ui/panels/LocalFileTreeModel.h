// LocalFileTreeModel: the host file tree as one column of names with their icons, over LocalFileNode. A folder
// is listed when the view first asks for its rows (the top level when the view is shown, a folder when it is
// expanded), synchronously on the main thread, and reports children before it is listed so that it can be
// expanded. refresh() forgets every listing and resets the model: the view loses its expansion and selection.
// The root is fixed for the model's life. Main thread only; the model owns the tree.
//   LocalFileTreeModel model(home);
//   treeView->setModel(&model);
#pragma once

#include "app/ui/panels/LocalFileNode.h"

#include <QAbstractItemModel>
#include <QFileIconProvider>

#include <filesystem>

namespace pallinor {

class LocalFileTreeModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit LocalFileTreeModel(std::filesystem::path rootURL, QObject* parent = nullptr);

    void refresh();
    // The item of a row; none for an invalid index (no row).
    std::optional<std::filesystem::path> urlAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // The node of an index; the root for the top level.
    LocalFileNode& node(const QModelIndex& index) const;

    // Mutable: listing happens inside the const calls by which the view asks for rows.
    mutable LocalFileNode root_;
    QFileIconProvider icons_;
};

} // namespace pallinor
