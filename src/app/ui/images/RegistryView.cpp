/*
 * Shows the registry rows of AppState and opens the login sheets. State changes arrive through two
 * observers: new lists go through syncRows(), which updates the model, restores the selection and
 * ends in sync(), while the loading and restriction flags need sync() alone. The selection is
 * remembered as ids in selectedRegistryIDs_, not as view indexes, and applyingSelection_ separates
 * the page's own selection changes from the user's. A login button sets activeLoginRuntime_, from
 * which the SheetBinding decides whether a sheet is open.
 */
#include "app/ui/images/RegistryView.h"

#include "app/state/AppState.h"
#include "app/ui/images/RegistryLoginView.h"
#include "app/ui/images/RegistrySortProxy.h"
#include "app/ui/images/RegistryTableColumn.h"
#include "app/ui/images/RegistryTableModel.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/BusyLoadingView.h"
#include "app/ui/kit/BusyOverlay.h"
#include "app/ui/kit/EmptyStateView.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SheetBinding.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TableColumnWidths.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace pallinor {

namespace {

constexpr int pageSpacing = 12;

QPushButton* makeButton(const char* title, std::string_view symbol, std::string_view identifier, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(title), parent);
    setSymbol(button, symbol);
    setAccessibilityIdentifier(button, identifier);
    return button;
}

} // namespace

RegistryView::RegistryView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , dockerLogin_(makeButton("Docker login", "lock.open.display", "registries.dockerLogin", this))
    , containerLogin_(makeButton("Container login", "lock.open.display", "registries.containerLogin", this))
    , refresh_(makeButton("Refresh", "arrow.clockwise", "registries.refresh", this))
    , content_(new QStackedWidget(this))
    , loadingView_(new BusyLoadingView(QStringLiteral("Loading registries..."), content_))
    , emptyState_(new EmptyStateView("No Registries", "server.rack",
                                     "No container or Docker registries are available yet.", content_))
    , table_(new QTableView(content_))
    , cornerIndicator_(new BusyOverlay(table_))
    , model_(new RegistryTableModel(this))
    , proxy_(new RegistrySortProxy(this)) {
    setAccessibilityIdentifier(this, "registries.page");
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(pageSpacing);
    buttons->addWidget(dockerLogin_, 0, Qt::AlignVCenter);
    buttons->addWidget(containerLogin_, 0, Qt::AlignVCenter);
    buttons->addWidget(refresh_, 0, Qt::AlignVCenter);
    buttons->addStretch(1);

    // The model chain is set before the columns are configured and the selection signal is
    // connected: the header has no sections without a model, and setModel() gives the table a new
    // selection model, which would leave an earlier connection on the old one.
    proxy_->setSourceModel(model_);
    table_->setModel(proxy_);
    setAccessibilityIdentifier(table_, "registries.table");
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    configureColumns();
    setAccessibilityIdentifier(cornerIndicator_, "registries.loading");

    content_->addWidget(loadingView_);
    content_->addWidget(emptyState_);
    content_->addWidget(table_);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(pageSpacing);
    layout->addLayout(buttons);
    layout->addWidget(content_, 1);

    loginBinding_ = new SheetBinding(
        this, [this] { return activeLoginRuntime_.has_value(); }, [this] { activeLoginRuntime_.reset(); },
        [this](QWidget* window) -> Sheet* {
            // Requires activeLoginRuntime_ to be set, which openLogin() does before it syncs the
            // binding. The server is looked up when the sheet is built, so later selection changes
            // do not reach an open sheet.
            const RegistryLoginRuntime runtime = *activeLoginRuntime_;
            return new RegistryLoginView(state_, runtime, prefilledServer(runtime).value_or(""), window);
        });
    connect(dockerLogin_, &QPushButton::clicked, this, [this] { openLogin(RegistryLoginRuntime::docker); });
    connect(containerLogin_, &QPushButton::clicked, this, [this] { openLogin(RegistryLoginRuntime::container); });
    connect(refresh_, &QPushButton::clicked, this, [this] { startScreenTask(state_.refreshCurrentMenu(true)); });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChangedByUser(); });

    observeState(state, this, {AppStateField::containerRegistries, AppStateField::dockerRegistries},
                 [this] { syncRows(); });
    observeState(state, this,
                 {AppStateField::isLoading, AppStateField::isBatchActionRunning,
                  AppStateField::dockerNavigationRestricted, AppStateField::containerNavigationRestricted},
                 [this] { sync(); });
    // Fills the page from the current state, without waiting for a first change.
    syncRows();
}

void RegistryView::configureColumns() {
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(true);
    applyColumnWidths(header, registryTableColumns);
    table_->setSortingEnabled(true);
    // Enabling sorting already sorts by whatever the header indicates at that moment, so the
    // wanted first order is set explicitly afterwards.
    table_->sortByColumn(static_cast<int>(RegistryTableColumn::runtime), Qt::AscendingOrder);
}

// Searches the proxy's rows, so the displayed order decides between rows with the same id. An id
// that is remembered but has no row at present gives nullopt. The row is returned as a copy and
// stays valid after the model changes.
std::optional<RegistryRow> RegistryView::selectedRegistry() const {
    if (selectedRegistryIDs_.size() != 1) {
        return std::nullopt;
    }
    const std::string& id = *selectedRegistryIDs_.begin();
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        const RegistryRow& candidate = model_->rowAt(proxy_->mapToSource(proxy_->index(row, 0)).row());
        if (candidate.id == id) {
            return candidate;
        }
    }
    return std::nullopt;
}

// With one docker row selected, a Docker login gets that row's host, while a container login gets
// nullopt and so opens with an empty server field.
std::optional<std::string> RegistryView::prefilledServer(RegistryLoginRuntime runtime) const {
    const std::optional<RegistryRow> selected = selectedRegistry();
    if (!selected || selected->creatorCommand != creatorCommand(runtime)) {
        return std::nullopt;
    }
    return selected->host;
}

QWidget* RegistryView::currentContent() const {
    return content_->currentWidget();
}

RegistryLoginView* RegistryView::loginSheet() const {
    return qobject_cast<RegistryLoginView*>(loginBinding_->sheet());
}

void RegistryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // and start no load.
    if (!event->spontaneous() && !state_.isLoading() && state_.containerRegistries().empty() &&
        state_.dockerRegistries().empty()) {
        startScreenTask(state_.refreshCurrentMenu(true));
    }
}

// The runtime must be stored first, because the binding reads it during sync().
void RegistryView::openLogin(RegistryLoginRuntime runtime) {
    activeLoginRuntime_ = runtime;
    loginBinding_->sync();
}

void RegistryView::syncRows() {
    // Rows that leave the model also leave the view's selection. Without the flag,
    // selectionChangedByUser() would take that for a user's choice and overwrite the remembered
    // ids.
    applyingSelection_ = true;
    model_->apply(state_.allRegistries());
    applyingSelection_ = false;
    syncSelection();
    sync();
}

// The rows of the kept ids are selected again, also one that was gone for a while.
void RegistryView::syncSelection() {
    QItemSelection selection;
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        const QModelIndex index = proxy_->index(row, 0);
        if (selectedRegistryIDs_.contains(index.data(RegistryTableModel::registryIDRole).toString().toStdString())) {
            // Spans columns 0 to 3, because selectedRows() reports only rows that are selected in
            // full.
            selection.select(index, proxy_->index(row, registryTableColumnCount - 1));
        }
    }
    applyingSelection_ = true;
    // Replaces the view's selection in one step, under the flag, since the ids are the source here
    // and must not be written back.
    table_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    applyingSelection_ = false;
}

void RegistryView::selectionChangedByUser() {
    if (applyingSelection_) {
        return;
    }
    // Rebuilt from the visible selection, so a user's change also drops remembered ids whose rows
    // are absent at that time.
    IdentifierSet ids;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        ids.insert(index.data(RegistryTableModel::registryIDRole).toString().toStdString());
    }
    selectedRegistryIDs_ = std::move(ids);
}

// Chooses the content from the model's row count, so syncRows() must update the model before
// calling this.
void RegistryView::sync() {
    const bool loading = state_.isLoading();
    if (model_->rowCount() == 0) {
        // Both branches of the conditional need a common pointer type, hence the cast to QWidget.
        content_->setCurrentWidget(loading ? loadingView_ : static_cast<QWidget*>(emptyState_));
    } else {
        content_->setCurrentWidget(table_);
    }
    cornerIndicator_->setVisible(loading);
    dockerLogin_->setEnabled(!state_.dockerNavigationRestricted());
    containerLogin_->setEnabled(!state_.containerNavigationRestricted());
    refresh_->setEnabled(!loading && !state_.isBatchActionRunning());
}

} // namespace pallinor
