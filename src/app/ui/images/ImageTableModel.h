// ImageTableModel: the rows of the Images table, both runtimes' images keyed by id (the kit's keyed apply: only
// what changed is announced, never a reset). Cells show the runtime's texts; a row without a creator shows an em
// dash in the secondary colour. Sorting reads the rows themselves (ImageTableSortProxy). Main thread only.
//   ImageTableModel model;
//   model.apply(state.allImages());
#pragma once

#include "app/model/ImageRow.h"
#include "app/ui/kit/KeyedTableModel.h"

#include <QColor>

namespace pallinor {

class ImageTableModel final : public KeyedTableModel<ImageRow> {
    Q_OBJECT

public:
    enum Role { imageIDRole = Qt::UserRole + 1 };

    explicit ImageTableModel(QObject* parent = nullptr);

    void setSecondaryTextColor(const QColor& color);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QColor secondaryTextColor_ = Qt::gray;
};

} // namespace pallinor
