// DockerSearchView: the Docker Hub search sheet: a term searched through the `docker` command line off the main
// thread, the hits in a table sorted by a comparator list that header clicks build (stars descending at first),
// and "docker pull" of the selected hit through the state, which closes the sheet when it succeeds (a failure is
// the state's alert; the sheet stays). Each search carries a number and only the newest one writes the hits, the
// selection and the error, so an older search that ends late changes nothing. Close (and with it Escape) is off
// while a long action runs. Main thread only; made afresh for each presentation, owned by its presenter; the
// state outlives it.
//   auto* sheet = new DockerSearchView(state, window);
//   sheet->open();
#pragma once

#include "app/model/DockerSearchRow.h"
#include "app/ui/kit/Sheet.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace pallinor {

class AppState;
class DockerSearchSortProxy;

class DockerSearchView : public Sheet {
    Q_OBJECT

public:
    DockerSearchView(AppState& state, QWidget* parent);

    // Nothing for a blank term; otherwise a new search, whatever runs already.
    void search();
    // Nothing without a selected hit; the hit's name goes to the pull exactly as found.
    QCoro::Task<> pullSelectedImage();

    bool isSearching() const { return isSearching_; }
    const std::optional<std::string>& searchError() const { return searchError_; }
    const std::optional<std::string>& selectedRowID() const { return selectedRowID_; }
    const DockerSearchRow* selectedRow() const;
    bool canSearch() const;
    bool canPull() const;

    QLineEdit* searchField() const { return searchField_; }
    QPushButton* searchButton() const { return search_; }
    QPushButton* pullButton() const { return pull_; }
    QPushButton* closeButton() const { return close_; }
    QLabel* errorLabel() const { return error_; }
    QTableView* table() const { return table_; }
    DockerSearchSortProxy* sortedRows() const { return proxy_; }

    void sync();

protected:
    // The columns fit the table's width again after each change of it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> runSearch(int number, std::string term);
    void showResults(std::vector<DockerSearchRow> rows);
    void selectShownRow();
    void sortByColumn(int column);

    AppState& state_;
    int latestSearch_ = 0;
    bool isSearching_ = false;
    std::optional<std::string> searchError_;
    std::optional<std::string> selectedRowID_;
    QLineEdit* searchField_;
    QPushButton* search_;
    QPushButton* pull_;
    QLabel* error_;
    QTableView* table_;
    DockerSearchSortProxy* proxy_;
    QWidget* busy_;
    QPushButton* close_;
};

} // namespace pallinor
