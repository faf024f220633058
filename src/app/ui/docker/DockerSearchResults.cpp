/*
 * Presents search hits through two layers: a read-only table model that keeps them in the order
 * received, and a proxy that sorts them. The proxy's comparison reads the hits themselves through
 * results rather than the display texts, so star counts compare as numbers and not as formatted
 * strings. Its source must therefore be a DockerSearchResultsModel. Selection code can go from a
 * proxy row to a hit with rowAt, and from a hit's id back to a row with proxyRowOf.
 */
#include "app/ui/docker/DockerSearchResults.h"

#include <QLocale>

namespace pallinor {

DockerSearchResultsModel::DockerSearchResultsModel(std::vector<DockerSearchRow> rows, QIcon officialIcon,
                                                   QObject* parent)
    : QAbstractTableModel(parent)
    , rows_(std::move(rows))
    , officialIcon_(std::move(officialIcon)) {}

// Qt asks for the children of a cell by passing a valid parent; a flat table must answer 0, here
// and in columnCount.
int DockerSearchResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Must equal the number of SearchColumn values, since data and headerData cast the column number
// straight to that enum.
int DockerSearchResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

QVariant DockerSearchResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const DockerSearchRow& row = rows_[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<SearchColumn>(index.column());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (column) {
        case SearchColumn::description:
            return QString::fromStdString(row.description);
        case SearchColumn::name:
            return QString::fromStdString(row.name);
        case SearchColumn::starCount:
            // Formatted for the user's locale, so 12345 reads "12,345" in US English. The tooltip
            // role gets an empty value and so shows none.
            return role == Qt::DisplayRole ? QLocale().toString(static_cast<qlonglong>(row.starCount)) : QVariant();
        case SearchColumn::official:
            return {};
        }
    }
    // The official column has no text in data; the icon is its only content, and hits that are not
    // official leave the cell blank.
    if (role == Qt::DecorationRole && column == SearchColumn::official && row.isOfficial) {
        return officialIcon_;
    }
    return {};
}

QVariant DockerSearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (static_cast<SearchColumn>(section)) {
    case SearchColumn::description:
        return QStringLiteral("Description");
    case SearchColumn::official:
        return QStringLiteral("IsOfficial");
    case SearchColumn::name:
        return QStringLiteral("Name");
    case SearchColumn::starCount:
        return QStringLiteral("StarCount");
    }
    return {};
}

DockerSearchSortProxy::DockerSearchSortProxy(QObject* parent)
    : QSortFilterProxyModel(parent) {
    // Sorted by lessThan alone, whatever column Qt passes; the sort stays on as rows change.
    setDynamicSortFilter(true);
    // A proxy without a sort column leaves the source order alone, so this call switches sorting
    // on. It must be ascending: descending would make Qt reverse lessThan, which already applies
    // each column's direction.
    sort(0, Qt::AscendingOrder);
}

void DockerSearchSortProxy::setSortOrder(SearchSortOrder order) {
    sortOrder_ = std::move(order);
    // The proxy cannot see that lessThan's outcome has changed, so it has to be told to sort
    // again.
    invalidate();
}

// Null while no source is set, or when the source is another kind of model; rowAt and proxyRowOf
// check for that.
const DockerSearchResultsModel* DockerSearchSortProxy::results() const {
    return qobject_cast<const DockerSearchResultsModel*>(sourceModel());
}

// Null for a row out of range. The pointer leads into the source model's own vector, so it must
// not be kept once that model is replaced or deleted.
const DockerSearchRow* DockerSearchSortProxy::rowAt(int proxyRow) const {
    const QModelIndex source = mapToSource(index(proxyRow, 0));
    if (!source.isValid() || !results()) {
        return nullptr;
    }
    return &results()->rows()[static_cast<std::size_t>(source.row())];
}

int DockerSearchSortProxy::proxyRowOf(const std::string& id) const {
    if (!results()) {
        return -1;
    }
    const std::vector<DockerSearchRow>& rows = results()->rows();
    for (std::size_t position = 0; position < rows.size(); ++position) {
        if (rows[position].id == id) {
            // The position found is one in the source, so it has to be mapped to the row where the
            // proxy currently shows it.
            return mapFromSource(results()->index(static_cast<int>(position), 0)).row();
        }
    }
    return -1;
}

bool DockerSearchSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const std::vector<DockerSearchRow>& rows = results()->rows();
    const DockerSearchRow& leftRow = rows[static_cast<std::size_t>(left.row())];
    const DockerSearchRow& rightRow = rows[static_cast<std::size_t>(right.row())];
    if (searchRowOrdersBefore(leftRow, rightRow, sortOrder_)) {
        return true;
    }
    // A false first test means either "after" or "tied"; this reversed test tells them apart. With
    // equal stars in source rows 2 and 5, both tests fail and 2 < 5 puts row 2 first.
    if (searchRowOrdersBefore(rightRow, leftRow, sortOrder_)) {
        return false;
    }
    // Ties keep the search's own order.
    return left.row() < right.row();
}

} // namespace pallinor
