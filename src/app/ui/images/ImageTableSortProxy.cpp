/*
 * Orders the image table by comparing whole rows of the source model instead of the displayed cell
 * texts. lessThan() picks the comparison by column: bytes for Size, a derived key for Creator and
 * localized text for the rest.
 */
#include "app/ui/images/ImageTableSortProxy.h"

#include "app/model/LocalizedTextOrder.h"
#include "app/ui/images/ImageTableColumn.h"
#include "app/ui/images/ImageTableModel.h"

namespace pallinor {
namespace {

// Returns a reference into the row, so comparing copies no strings; the row must outlive its use.
const std::string& sortText(const ImageRow& row, ImageTableColumn column) {
    switch (column) {
    case ImageTableColumn::id:
        return row.id;
    case ImageTableColumn::created:
        return row.created;
    default:
        return row.name;
    }
}

} // namespace

ImageTableSortProxy::ImageTableSortProxy(QObject* parent)
    : QSortFilterProxyModel(parent) {
    // Rows that change while a column is sorted move to their place at once.
    setDynamicSortFilter(true);
    // No source is set yet; the proxy keeps this column and order for when one arrives.
    sort(static_cast<int>(ImageTableColumn::image), Qt::AscendingOrder);
}

bool ImageTableSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto* model = static_cast<const ImageTableModel*>(sourceModel());
    const ImageRow& first = model->rowAt(left.row());
    const ImageRow& second = model->rowAt(right.row());
    switch (const auto column = static_cast<ImageTableColumn>(left.column())) {
    case ImageTableColumn::size:
        // By bytes "900 MB" comes before "1.2 GB"; compared as text, it would come after.
        return first.sizeBytes() < second.sizeBytes();
    case ImageTableColumn::creator:
        return localizedStandardCompare(creatorSortKey(first.creatorCommand), creatorSortKey(second.creatorCommand)) <
               0;
    default:
        return localizedStandardCompare(sortText(first, column), sortText(second, column)) < 0;
    }
}

} // namespace pallinor
