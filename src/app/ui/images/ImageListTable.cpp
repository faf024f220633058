/*
 * Shows the images through a model, a sort proxy and a table view, and ties the table's selection
 * to the state's selectedImageIDs. setRows feeds the model and then calls syncSelection, which
 * also runs when the state's selection changes. The user's changes go the other way, through
 * selectionChangedByUser. applyingSelection_ is set while the code itself changes rows or
 * selection, so that those changes are not sent back to the state as the user's.
 */
#include "app/ui/images/ImageListTable.h"

#include "app/state/AppState.h"
#include "app/ui/images/ImageContextMenu.h"
#include "app/ui/images/ImageTableColumn.h"
#include "app/ui/images/ImageTableModel.h"
#include "app/ui/images/ImageTableSortProxy.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/BusyOverlay.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/TableColumnWidths.h"
#include "app/ui/kit/ThemeColors.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace pallinor {

// Members are initialised in the order they are declared, so table_ has to stay declared before
// loadingIndicator_, which is built on it.
ImageListTable::ImageListTable(AppState& state, const ImageBuildLogs& logs, ImagePageRequests requests, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , logs_(logs)
    , requests_(std::move(requests))
    , model_(new ImageTableModel(this))
    , proxy_(new ImageTableSortProxy(this))
    , table_(new QTableView(this))
    , loadingIndicator_(new BusyOverlay(table_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);

    model_->setSecondaryTextColor(secondaryTextColor(this));
    proxy_->setSourceModel(model_);
    table_->setModel(proxy_);
    setAccessibilityIdentifier(table_, "images.table");
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setSortingEnabled(true);
    QHeaderView* header = table_->horizontalHeader();
    // Sorting is already on, so moving the indicator also sorts the rows.
    header->setSortIndicator(static_cast<int>(ImageTableColumn::image), Qt::AscendingOrder);
    header->setStretchLastSection(false);
    applyColumnWidths(header, imageTableColumns);

    // setModel above made this selection model; setting another model later would bring a new one
    // without this connection.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChangedByUser(); });
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        if (!table_->indexAt(position).isValid()) {
            return;
        }
        QMenu* menu = makeContextMenu(position);
        // popup() returns at once while the menu is still open, so the menu is left to delete
        // itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // For a scroll area such as the table, the signal's position is in viewport coordinates,
        // so it is mapped from the viewport and not from the table, whose header would shift it.
        menu->popup(table_->viewport()->mapToGlobal(position));
    });

    setAccessibilityIdentifier(loadingIndicator_, "images.loading");
    observeState(state, this, {AppStateField::isLoading}, [this] { syncLoading(); });
    observeState(state, this, {AppStateField::selectedImageIDs}, [this] { syncSelection(); });
    syncLoading();
}

void ImageListTable::setRows(std::vector<ImageRow> rows) {
    // Removing selected rows changes the view's selection. Without the guard that would be taken
    // for the user's change and overwrite the state's ids.
    applyingSelection_ = true;
    model_->apply(std::move(rows));
    applyingSelection_ = false;
    syncSelection();
}

void ImageListTable::syncLoading() {
    loadingIndicator_->setVisible(state_.isLoading());
}

// Compares what the table shows with the wanted ids that have a row. With a, b and c wanted and no
// row for c, present is {a, b}: if just those rows are selected nothing is done, and the state
// still keeps c.
void ImageListTable::syncSelection() {
    const IdentifierSet& wanted = state_.selectedImageIDs();
    QItemSelection selection;
    IdentifierSet present;
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        const QModelIndex index = proxy_->index(row, 0);
        std::string id = index.data(ImageTableModel::imageIDRole).toString().toStdString();
        if (wanted.contains(id)) {
            // The range runs to the last column, because selectedRows() returns a row only when
            // all its columns are selected.
            selection.select(index, proxy_->index(row, imageTableColumnCount - 1));
            present.insert(std::move(id));
        }
    }
    IdentifierSet shown;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        shown.insert(index.data(ImageTableModel::imageIDRole).toString().toStdString());
    }
    if (shown == present) {
        return;
    }
    applyingSelection_ = true;
    table_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    applyingSelection_ = false;
}

void ImageListTable::selectionChangedByUser() {
    if (applyingSelection_) {
        return;
    }
    IdentifierSet ids;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        ids.insert(index.data(ImageTableModel::imageIDRole).toString().toStdString());
    }
    // An equal set is not sent, so a signal that leaves the ids as they were has no effect on the
    // state.
    if (ids != state_.selectedImageIDs()) {
        state_.selectImageIDs(std::move(ids));
    }
}

std::vector<ImageRow> ImageListTable::rowsInTableOrder() const {
    std::vector<ImageRow> rows;
    rows.reserve(static_cast<std::size_t>(proxy_->rowCount()));
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        // Proxy rows follow the sort order and model rows do not have to, so each row is mapped to
        // its source before it is read: the first row shown may be the model's fifth.
        rows.push_back(model_->rowAt(proxy_->mapToSource(proxy_->index(row, 0)).row()));
    }
    return rows;
}

IdentifierSet ImageListTable::contextMenuIDs(const QPoint& viewportPosition) const {
    const QModelIndex clicked = table_->indexAt(viewportPosition);
    if (!clicked.isValid()) {
        return {};
    }
    // For a selected row the ids come from the state and not from the table, so selected ids that
    // have no row at the moment are included too.
    if (table_->selectionModel()->isRowSelected(clicked.row(), {})) {
        return state_.selectedImageIDs();
    }
    return {clicked.data(ImageTableModel::imageIDRole).toString().toStdString()};
}

QMenu* ImageListTable::makeContextMenu(const QPoint& viewportPosition) {
    return makeImageContextMenu(state_, rowsInTableOrder(), contextMenuIDs(viewportPosition), logs_, requests_, table_);
}

} // namespace pallinor
