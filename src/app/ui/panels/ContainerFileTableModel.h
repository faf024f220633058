// ContainerFileTableModel: the rows of the container pane's table: Name, Type (the listing's one-letter kind) and
// Size ("—" for a directory, else the byte count in the file style), in the listing's own order; it never sorts.
// Each listing replaces the rows as a whole (a reset): it is another folder, or the same one read again, and a
// listing clears the selection anyway. Main thread only.
//   ContainerFileTableModel model;
//   model.setEntries(ContainerCLI::listDirectory("web", "/etc"));
#pragma once

#include "app/container/ContainerFileEntry.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace pallinor {

class ContainerFileTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { nameColumn, typeColumn, sizeColumn };
    static constexpr int columns = 3;

    explicit ContainerFileTableModel(QObject* parent = nullptr);

    void setEntries(std::vector<ContainerFileEntry> entries);
    const std::vector<ContainerFileEntry>& entries() const { return entries_; }
    // The first row holding an equal entry.
    std::optional<int> rowOf(const ContainerFileEntry& entry) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<ContainerFileEntry> entries_;
};

} // namespace pallinor
