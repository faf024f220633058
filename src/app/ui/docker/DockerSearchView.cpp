/*
 * Runs a Docker Hub search and an image pull as coroutines on the main thread, with the search
 * itself on the state's worker pool. A search travels from search() through runSearch() to
 * showResults(), which swaps the model under the sort proxy and picks a hit. The selection is kept
 * as a hit's id, not as a row, so it can be found again after sorting or new hits. sync() derives
 * the widgets' state from the members and AppState, and has to follow a change to either.
 */
#include "app/ui/docker/DockerSearchView.h"

#include "app/base/UnicodeText.h"
#include "app/docker/DockerCLI.h"
#include "app/state/AppState.h"
#include "app/state/FailureDescription.h"
#include "app/state/OffMain.h"
#include "app/ui/docker/DockerSearchResults.h"
#include "app/ui/kit/BusyOverlay.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ThemeTintedSymbol.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace pallinor {

namespace {

constexpr int spacing = 12;
constexpr int searchSheetMinimumWidth = 840;
constexpr int searchSheetMinimumHeight = 520;
constexpr int resultsMinimumHeight = 360;
constexpr int officialSymbolSize = 16;

// fitColumns() keeps a column between these two widths; only the last one may grow past its ideal,
// as the header stretches it.
struct ColumnWidths {
    int minimum;
    int ideal;
};

// In the table's column order.
constexpr ColumnWidths columnWidths[] = {{260, 420}, {80, 90}, {180, 260}, {80, 100}};
constexpr int officialMaximumWidth = 100;

QTableView* makeTable(QWidget* parent) {
    auto* table = new QTableView(parent);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(true);
    table->setTextElideMode(Qt::ElideRight);
    table->verticalHeader()->hide();
    // Two lines of the description at most.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(2 * table->fontMetrics().lineSpacing() + 8);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionsClickable(true);
    // Only the arrow is switched on, not the table's own sorting: header clicks go to
    // sortByColumn(), which keeps more than one comparator.
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(true);
    // 80 is the smallest of the column minimums, so the header does not widen a section that
    // fitColumns() has narrowed fully.
    header->setMinimumSectionSize(columnWidths[1].minimum);
    table->setMinimumHeight(resultsMinimumHeight);
    return table;
}

// The ideal widths, narrowed alike towards their minimums where the table is narrower than their sum, so that no
// column is pushed out of view; the last one takes what is left.
void fitColumns(QTableView* table) {
    int ideal = 0;
    int slack = 0;
    for (const ColumnWidths& widths : columnWidths) {
        ideal += widths.ideal;
        slack += widths.ideal - widths.minimum;
    }
    // The ideals add up to 870 and the slack to 270, so below 600 pixels the columns stay at their
    // minimums and the table scrolls sideways.
    const int excess = std::clamp(ideal - table->viewport()->width(), 0, slack);
    for (int column = 0; column < std::ssize(columnWidths); ++column) {
        const ColumnWidths& widths = columnWidths[column];
        const int give = (widths.ideal - widths.minimum) * excess;
        // The give is shared in proportion to each column's slack and rounded up, so the widths
        // never add up to more than the viewport while it holds the minimums. At 800 pixels the
        // excess is 70: the columns lose 42, 3, 21 and 6 and become 378, 87, 239 and 94, 798 in
        // all, and the last one stretches over the 2 left.
        table->setColumnWidth(column, widths.ideal - (give + slack - 1) / slack);
    }
}

} // namespace

// Members are built in the order the header declares them, so table_ has to stay declared before
// busy_, which is built on it.
DockerSearchView::DockerSearchView(AppState& state, QWidget* parent)
    : Sheet(parent)
    , state_(state)
    , searchField_(new QLineEdit(this))
    , search_(new QPushButton(QStringLiteral("Search"), this))
    , pull_(new QPushButton(QStringLiteral("docker pull"), this))
    , error_(new QLabel(this))
    , table_(makeTable(this))
    , proxy_(new DockerSearchSortProxy(this))
    , busy_(new BusyOverlay(table_))
    , close_(new QPushButton(QStringLiteral("Close"), this)) {
    setWindowTitle(QStringLiteral("Docker Hub"));
    setMinimumSize(searchSheetMinimumWidth, searchSheetMinimumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(spacing);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(spacing);
    searchField_->setPlaceholderText(QStringLiteral("Search"));
    setSymbol(search_, "magnifyingglass");
    setSymbol(pull_, "square.and.arrow.down");
    // The prominent, filled button of the row.
    pull_->setDefault(true);
    searchRow->addWidget(searchField_, 1, Qt::AlignVCenter);
    searchRow->addWidget(search_, 0, Qt::AlignVCenter);
    searchRow->addWidget(pull_, 0, Qt::AlignVCenter);
    layout->addLayout(searchRow);

    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setMaximumHeight(2 * error_->fontMetrics().lineSpacing());
    followTextColor(error_, &errorTextRed);
    layout->addWidget(error_);

    proxy_->setSourceModel(new DockerSearchResultsModel({}, QIcon(), proxy_));
    // The table keeps this proxy for good and later searches replace only the proxy's source. The
    // selection model made here therefore survives, and with it the connection below.
    table_->setModel(proxy_);
    // The viewport is watched rather than the table, because its width is what the columns really
    // have once the frame and a scroll bar are taken off.
    table_->viewport()->installEventFilter(this);
    layout->addWidget(table_, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(spacing);
    bottom->addStretch(1);
    setSymbol(close_, "xmark");
    bottom->addWidget(close_);
    layout->addLayout(bottom);
    setCancelButton(close_);

    connect(searchField_, &QLineEdit::returnPressed, this, &DockerSearchView::search);
    connect(searchField_, &QLineEdit::textChanged, this, &DockerSearchView::sync);
    connect(search_, &QPushButton::clicked, this, &DockerSearchView::search);
    connect(pull_, &QPushButton::clicked, this, [this] { startScreenTask(pullSelectedImage()); });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, &DockerSearchView::sortByColumn);
    // Runs for the user's selections only; selectShownRow() blocks this signal and sets the
    // selection for an id already stored.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList chosen = table_->selectionModel()->selectedRows();
        const DockerSearchRow* row = chosen.isEmpty() ? nullptr : proxy_->rowAt(chosen.front().row());
        selectedRowID_ = row ? std::optional(row->id) : std::nullopt;
        sync();
    });
    observeState(state_, this, {AppStateField::isBatchActionRunning}, [this] { sync(); });
    // A negative column leaves the order alone and only puts the arrow on the order's first
    // column.
    sortByColumn(-1);
    sync();
}

// Looks the id up afresh at each call, so the answer follows the current order and hits; null when
// nothing is selected or the id is no longer among the rows.
const DockerSearchRow* DockerSearchView::selectedRow() const {
    if (!selectedRowID_) {
        return nullptr;
    }
    const int row = proxy_->proxyRowOf(*selectedRowID_);
    return row < 0 ? nullptr : proxy_->rowAt(row);
}

// Governs the button only. Return in the field calls search() directly, so a new term can overtake
// a search still running.
bool DockerSearchView::canSearch() const {
    return !trimmingWhitespaceAndNewlines(searchField_->text().toStdString()).empty() && !isSearching_;
}

bool DockerSearchView::canPull() const {
    return selectedRow() && !state_.isBatchActionRunning();
}

bool DockerSearchView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::Resize) {
        fitColumns(table_);
    }
    // The resize is passed on, not swallowed, so the table still lays itself out.
    return Sheet::eventFilter(watched, event);
}

void DockerSearchView::sync() {
    search_->setEnabled(canSearch());
    pull_->setEnabled(canPull());
    close_->setEnabled(!state_.isBatchActionRunning());
    error_->setVisible(searchError_.has_value());
    error_->setText(QString::fromStdString(searchError_.value_or("")));
    busy_->setVisible(isSearching_);
}

void DockerSearchView::search() {
    const std::string term = trimmingWhitespaceAndNewlines(searchField_->text().toStdString());
    if (term.empty()) {
        return;
    }
    // Set before the task starts, so the overlay shows and the old error goes at once. Raising
    // latestSearch_ makes a running search outdated.
    isSearching_ = true;
    searchError_.reset();
    sync();
    startScreenTask(runSearch(++latestSearch_, term));
}

// Number and term are taken by value, since they have to live in the coroutine across the wait.
QCoro::Task<> DockerSearchView::runSearch(int number, std::string term) {
    // The sheet may be destroyed during the wait, so self is tested before any member is read.
    QPointer<DockerSearchView> self(this);
    std::vector<DockerSearchRow> rows;
    std::optional<std::string> failure;
    try {
        auto work = offMain(state_.workerPool(), [term] { return DockerCLI::searchImages(term); });
        rows = co_await work;
    } catch (...) {
        // A failure is kept as text and rows stays empty, so a failed search also clears the
        // earlier hits.
        failure = describeFailure(std::current_exception());
    }
    // Only the newest search speaks: an older one that ends late would replace newer hits.
    if (!self || number != latestSearch_) {
        // Leaves isSearching_ set on purpose: if search 1 ends while 2 runs, the overlay has to
        // stay until 2 ends.
        co_return;
    }
    searchError_ = failure;
    showResults(std::move(rows));
    isSearching_ = false;
    sync();
}

void DockerSearchView::showResults(std::vector<DockerSearchRow> rows) {
    // This is the first hit in the order the search returned, which need not be the top row after
    // sorting. It has to be read before rows is moved into the model.
    selectedRowID_ = rows.empty() ? std::nullopt : std::optional(rows.front().id);
    QAbstractItemModel* previous = proxy_->sourceModel();
    const QIcon official = themeTintedSymbolIcon("checkmark.circle.fill", officialSymbolSize, table_,
                                                 statusTint(AccessibleStatus::success));
    proxy_->setSourceModel(new DockerSearchResultsModel(std::move(rows), official, proxy_));
    // Deleted only after the proxy has let go of it. As a child of the proxy it would otherwise
    // stay until the sheet closes, one more with each search.
    delete previous;
    selectShownRow();
}

void DockerSearchView::selectShownRow() {
    // Without the blocker, clearing the selection would run the selectionChanged handler, which
    // empties selectedRowID_ before it is read below.
    const QSignalBlocker quiet(table_->selectionModel());
    table_->selectionModel()->clearSelection();
    const int row = selectedRowID_ ? proxy_->proxyRowOf(*selectedRowID_) : -1;
    if (row >= 0) {
        table_->selectionModel()->select(proxy_->index(row, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table_->scrollTo(proxy_->index(row, 0));
    }
    // The view did not hear of the blocked change either, so it is told to repaint.
    table_->viewport()->update();
}

// The section number is cast straight to SearchColumn, so the enum and the model's columns must
// keep the same order. From stars descending, a click on section 2 puts name first and the arrow
// on section 2, ascending. The order must never be empty, as its first comparator is read
// unchecked.
void DockerSearchView::sortByColumn(int column) {
    if (column >= 0) {
        proxy_->setSortOrder(clickedSearchSortOrder(proxy_->sortOrder(), static_cast<SearchColumn>(column)));
    }
    const SearchSortComparator& first = proxy_->sortOrder().front();
    table_->horizontalHeader()->setSortIndicator(static_cast<int>(first.column),
                                                 first.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// The row is read only before the wait, as a search ending meanwhile may replace the model. The
// sheet may be gone by then too, hence self.
QCoro::Task<> DockerSearchView::pullSelectedImage() {
    const DockerSearchRow* row = selectedRow();
    if (!row) {
        co_return;
    }
    QPointer<DockerSearchView> self(this);
    auto pull = state_.pullDockerImage(row->name);
    const bool pulled = co_await pull;
    if (pulled && self) {
        self->accept();
    }
}

} // namespace pallinor
