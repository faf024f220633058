/*
 * Shows container rows in a sortable table and keeps its selection in step with the state in both
 * directions. Rows enter through setRows, pass from the model through the sort proxy and reach the
 * table, so a table row number is a proxy row and must be mapped to the source before the model is
 * asked for it. A user's selection is written to the state, and a change in the state is replayed
 * onto the table. The flag applyingSelection_ marks changes made by the code itself, so they are
 * not written back as the user's.
 */
#include "app/ui/containers/ContainerListView.h"

#include "app/state/AppState.h"
#include "app/ui/containers/ContainerActionDelegate.h"
#include "app/ui/containers/ContainerContextMenu.h"
#include "app/ui/containers/ContainerTableColumn.h"
#include "app/ui/containers/ContainerTableModel.h"
#include "app/ui/containers/ContainerTableSortProxy.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/BusyIndicator.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/TableColumnWidths.h"
#include "app/ui/kit/ThemeColors.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace pallinor {

ContainerListView::ContainerListView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , model_(new ContainerTableModel(this))
    , proxy_(new ContainerTableSortProxy(this))
    , table_(new QTableView(this))
    , loadingIndicator_(new BusyIndicator(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);

    model_->setBusyTest([&state](const std::string& id) { return state.containerIsBusy(id); });
    model_->setSecondaryTextColor(secondaryTextColor(this));
    proxy_->setSourceModel(model_);
    table_->setModel(proxy_);
    setAccessibilityIdentifier(table_, "containers.table");
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->verticalHeader()->hide();
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    configureColumns();

    auto* delegate = new ContainerActionDelegate(table_);
    table_->setItemDelegateForColumn(static_cast<int>(ContainerTableColumn::action), delegate);
    connect(delegate, &ContainerActionDelegate::pressed, this, [this](const QModelIndex& cell) {
        // The cell belongs to the proxy: with the table sorted, its row 0 may be row 5 of the
        // model, hence the mapping before rowAt.
        startScreenTask(state_.performPrimaryAction(model_->rowAt(proxy_->mapToSource(cell).row())));
    });
    // setModel gives the view a new selection model, so this connection has to come after it;
    // another setModel call would leave it attached to the old one.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChangedByUser(); });
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        QMenu* menu = makeContextMenu(position);
        // popup() returns at once, so the menu has to delete itself on closing; otherwise each one
        // would stay until its parent, the table, is destroyed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(table_->viewport()->mapToGlobal(position));
    });
    table_->installEventFilter(this);

    // An indeterminate bar without a label, over the table; the table stays usable under it.
    loadingIndicator_->setFixedSize(48, 12);
    setAccessibilityIdentifier(loadingIndicator_, "containers.loading");

    observeState(state, this,
                 {AppStateField::busyContainerIDs, AppStateField::isBatchActionRunning, AppStateField::isLoading},
                 [this] { sync(); });
    // Selection has its own observer, so a busy or loading change does not walk all rows to
    // compare ids.
    observeState(state, this, {AppStateField::selectedContainerIDs}, [this] { syncSelection(); });
    sync();
}

void ContainerListView::configureColumns() {
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // No column is sorted at first, so the page's order stands until a header is clicked.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setStretchLastSection(false);
    // A selected row would set every title in bold, which the fixed Action column cuts ("Actio").
    header->setHighlightSections(false);
    applyColumnWidths(header, containerTableColumns);
    header->setSectionResizeMode(static_cast<int>(ContainerTableColumn::action), QHeaderView::Fixed);
    // Connected last, so setting the initial indicator above does not reach the handler, which
    // would record and sort by section -1.
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) { sortIndicatorChanged(section, order); });
}

void ContainerListView::sortIndicatorChanged(int section, Qt::SortOrder order) {
    QHeaderView* header = table_->horizontalHeader();
    if (section == static_cast<int>(ContainerTableColumn::action)) {
        // Not sortable: the indicator goes back to the column that is sorted.
        const QSignalBlocker blocker(header);
        // setSortIndicator emits the signal that led here, so signals are blocked around it. If
        // column 2 is sorted descending and Action is clicked, the arrow returns to column 2,
        // descending, and the proxy is not sorted again.
        header->setSortIndicator(sortSection_, sortOrder_);
        return;
    }
    sortSection_ = section;
    sortOrder_ = order;
    proxy_->sort(section, order);
}

void ContainerListView::setRows(std::vector<ContainerRow> rows) {
    // Replacing rows can make the selection model drop entries and report a change. The flag keeps
    // that from overwriting the state's selection, which syncSelection then puts back on the new
    // rows.
    applyingSelection_ = true;
    model_->apply(std::move(rows));
    applyingSelection_ = false;
    syncSelection();
}

void ContainerListView::sync() {
    loadingIndicator_->setVisible(state_.isLoading());
    // isVisible() is also false while a parent is hidden; resizeEvent places the bar independently
    // of this.
    if (loadingIndicator_->isVisible()) {
        placeLoadingIndicator();
        loadingIndicator_->raise();
    }
    model_->refreshActionAvailability();
}

// Compares the ids the table could show with those it does show, and touches the selection only if
// they differ. With a and b wanted but only a listed and selected, both sets are {a} and nothing
// happens; b stays in the state. Since ids are compared, one selected row of two sharing an id
// also counts as in step.
void ContainerListView::syncSelection() {
    const IdentifierSet& wanted = state_.selectedContainerIDs();
    IdentifierSet present;
    for (const ContainerRow& row : model_->rows()) {
        if (wanted.contains(row.id)) {
            present.insert(row.id);
        }
    }
    IdentifierSet shown;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        shown.insert(index.data(ContainerTableModel::containerIDRole).toString().toStdString());
    }
    if (shown == present) {
        return;
    }
    QItemSelection selection;
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        const QModelIndex index = proxy_->index(row, 0);
        if (wanted.contains(index.data(ContainerTableModel::containerIDRole).toString().toStdString())) {
            // The range spans every column because selectedRows() reports only rows selected
            // across their full width.
            selection.select(index, proxy_->index(row, containerTableColumnCount - 1));
        }
    }
    applyingSelection_ = true;
    // Clearing and selecting in one call avoids an empty selection in between.
    table_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    applyingSelection_ = false;
}

void ContainerListView::selectionChangedByUser() {
    // Also entered through the selection changes made by setRows and syncSelection; only those
    // outside them go to the state.
    if (applyingSelection_) {
        return;
    }
    IdentifierSet ids;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        ids.insert(index.data(ContainerTableModel::containerIDRole).toString().toStdString());
    }
    // This replaces the whole set, so an id the table does not list drops out of the state at the
    // user's next selection change.
    state_.setSelectedContainerIDs(std::move(ids));
}

std::vector<ContainerRow> ContainerListView::rowsInTableOrder() const {
    std::vector<ContainerRow> rows;
    rows.reserve(static_cast<std::size_t>(proxy_->rowCount()));
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        // Walks the proxy from top to bottom, so the result follows the current sorting rather
        // than the order given to setRows.
        rows.push_back(model_->rowAt(proxy_->mapToSource(proxy_->index(row, 0)).row()));
    }
    return rows;
}

IdentifierSet ContainerListView::contextMenuIDs(const QPoint& viewportPosition) const {
    const QModelIndex clicked = table_->indexAt(viewportPosition);
    if (!clicked.isValid()) {
        return {};
    }
    const std::string id = clicked.data(ContainerTableModel::containerIDRole).toString().toStdString();
    // With a and b selected, a click on a gives the state's whole selection, a click on c gives
    // just {c}, and empty space gives no ids.
    if (table_->selectionModel()->isRowSelected(clicked.row(), {})) {
        return state_.selectedContainerIDs();
    }
    return {id};
}

QMenu* ContainerListView::makeContextMenu(const QPoint& viewportPosition) {
    return makeContainerContextMenu(state_, rowsInTableOrder(), contextMenuIDs(viewportPosition), table_);
}

// Puts the selected rows on the clipboard in the order shown, one line per row with tabs between
// cells. With nothing selected the clipboard keeps its content.
void ContainerListView::copySelectedRows() const {
    QStringList lines;
    const QItemSelectionModel* selection = table_->selectionModel();
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        if (!selection->isRowSelected(row, {})) {
            continue;
        }
        QStringList cells;
        // Starts at the id column, which leaves the Action column, a drawn symbol, out of the
        // text.
        for (int column = static_cast<int>(ContainerTableColumn::id); column < containerTableColumnCount; ++column) {
            cells.push_back(proxy_->index(row, column).data().toString());
        }
        lines.push_back(cells.join('\t'));
    }
    if (!lines.isEmpty()) {
        QGuiApplication::clipboard()->setText(lines.join('\n'));
    }
}

void ContainerListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLoadingIndicator();
}

bool ContainerListView::eventFilter(QObject* watched, QEvent* event) {
    const bool isKey = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (watched != table_ || !isKey || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        return QWidget::eventFilter(watched, event);
    }
    // Accepting the override keeps a window shortcut from taking the keys before the table sees them.
    event->accept();
    // One keystroke can arrive first as ShortcutOverride and then as KeyPress; copying only on the
    // latter does the work once.
    if (event->type() == QEvent::KeyPress) {
        copySelectedRows();
    }
    return true;
}

void ContainerListView::placeLoadingIndicator() {
    // Measured from the right edge: at width 600 with the bar 48 wide, x is 552 minus the inset.
    // It therefore has to be recomputed whenever the width changes.
    loadingIndicator_->move(width() - loadingIndicatorInset - loadingIndicator_->width(), loadingIndicatorInset);
}

} // namespace pallinor
