/*
 * Turns the keyed image rows into table cells and headers. The base class holds the rows; data()
 * picks one by index and answers by role, taking the text from the column and the colour from
 * whether the row has a creator. Nothing is cached, so a changed row or colour needs only a
 * dataChanged signal.
 */
#include "app/ui/images/ImageTableModel.h"

#include "app/ui/images/ImageTableColumn.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/CreatorCell.h"

namespace pallinor {
namespace {

QVariant displayText(const ImageRow& row, ImageTableColumn column) {
    switch (column) {
    case ImageTableColumn::id:
        return toQString(row.id);
    case ImageTableColumn::image:
        return toQString(row.name);
    case ImageTableColumn::created:
        return toQString(row.created);
    case ImageTableColumn::size:
        return toQString(row.size);
    case ImageTableColumn::creator:
        return creatorCellText(row.creatorCommand);
    }
    return {};
}

} // namespace

ImageTableModel::ImageTableModel(QObject* parent)
    : KeyedTableModel(parent) {}

void ImageTableModel::setSecondaryTextColor(const QColor& color) {
    secondaryTextColor_ = color;
    // With no rows the last index would be row -1, which is invalid, so nothing is announced.
    // Otherwise only the creator column is, since no other column uses this colour.
    if (!rows().empty()) {
        const int column = static_cast<int>(ImageTableColumn::creator);
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::ForegroundRole});
    }
}

int ImageTableModel::columnCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : imageTableColumnCount;
}

QVariant ImageTableModel::data(const QModelIndex& index, int role) const {
    // Rejects invalid, foreign and out-of-range indexes, so that rowAt() and the cast to a column
    // below get values in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ImageRow& row = rowAt(index.row());
    const auto column = static_cast<ImageTableColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row, column);
    case Qt::ForegroundRole:
        if (column == ImageTableColumn::creator && !row.creatorCommand) {
            return secondaryTextColor_;
        }
        // An empty variant leaves the text colour to the view.
        return {};
    // Answers the id for a cell of any column, so callers need not go to the ID column first.
    case imageIDRole:
        return toQString(row.id);
    default:
        return {};
    }
}

QVariant ImageTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The range check comes before at(), which would throw for a section outside 0 to 4.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= imageTableColumnCount) {
        return KeyedTableModel::headerData(section, orientation, role);
    }
    return toQString(imageTableColumns.at(static_cast<std::size_t>(section)).title);
}

Qt::ItemFlags ImageTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace pallinor
