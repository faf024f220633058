// DockerSearchResults: the search sheet's table models. DockerSearchResultsModel holds one search's hits in the
// order the search returned them (the sheet makes a new one per search); DockerSearchSortProxy shows them in its
// sort order and keeps that order across models, so a new search keeps the user's sort. Main thread only.
//   proxy->setSourceModel(new DockerSearchResultsModel(hits, officialIcon, proxy));
//   proxy->setSortOrder(clickedSearchSortOrder(proxy->sortOrder(), SearchColumn::name));
#pragma once

#include "app/model/DockerSearchRow.h"
#include "app/ui/docker/DockerSearchSorting.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QSortFilterProxyModel>

#include <vector>

namespace pallinor {

class DockerSearchResultsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    DockerSearchResultsModel(std::vector<DockerSearchRow> rows, QIcon officialIcon, QObject* parent);

    const std::vector<DockerSearchRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<DockerSearchRow> rows_;
    QIcon officialIcon_;
};

class DockerSearchSortProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit DockerSearchSortProxy(QObject* parent);

    const SearchSortOrder& sortOrder() const { return sortOrder_; }
    void setSortOrder(SearchSortOrder order);
    // The hit a row of the proxy shows.
    const DockerSearchRow* rowAt(int proxyRow) const;
    // The proxy row of the hit with this id, or -1.
    int proxyRowOf(const std::string& id) const;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const DockerSearchResultsModel* results() const;

    SearchSortOrder sortOrder_ = defaultSearchSortOrder();
};

} // namespace pallinor
