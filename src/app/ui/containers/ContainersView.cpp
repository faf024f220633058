/*
 * Builds the page and keeps three things in step with AppState: the table's rows, the visible
 * content and the place of the Refresh button. A change in either container list runs syncRows,
 * which fills the list view and then calls sync; the loading flag needs sync alone, and the
 * selection just moves the button. The two confirmations hang on flags, one in AppState and one in
 * the page.
 */
#include "app/ui/containers/ContainersView.h"

#include "app/state/AppState.h"
#include "app/ui/containers/ContainerActionRow.h"
#include "app/ui/containers/ContainerCommandRow.h"
#include "app/ui/containers/ContainerListView.h"
#include "app/ui/containers/ContainerTableModel.h"
#include "app/ui/containers/DeleteConfirmationDialog.h"
#include "app/ui/containers/PruneStoppedDialog.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/BusyIndicator.h"
#include "app/ui/kit/EmptyStateView.h"
#include "app/ui/kit/SheetBinding.h"
#include "app/ui/kit/StateObservation.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pallinor {
namespace {

QWidget* makeLoadingView(QWidget* parent) {
    auto* view = new QWidget(parent);
    auto* bar = new BusyIndicator(view);
    bar->setFixedWidth(160);
    auto* label = new QLabel("Loading containers...", view);
    auto* layout = new QVBoxLayout(view);
    layout->addStretch(1);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setAccessibilityIdentifier(view, "containers.loadingContainers");
    return view;
}

} // namespace

// Members are initialised in the order the header declares them, so content_ has to stay declared
// before the three views that take it as their parent.
ContainersView::ContainersView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , commandRow_(new ContainerCommandRow(state, this))
    , actionRow_(new ContainerActionRow(state, this))
    , content_(new QStackedWidget(this))
    , loadingView_(makeLoadingView(content_))
    , emptyState_(
          new EmptyStateView("No Containers", "shippingbox", "The container list command returned no rows.", content_))
    , listView_(new ContainerListView(state, content_)) {
    setAccessibilityIdentifier(this, "containers.page");
    auto* layout = new QVBoxLayout(this);
    // The centre column insets the page already.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(commandRow_);
    layout->addWidget(actionRow_);
    layout->addWidget(content_, 1);
    content_->addWidget(loadingView_);
    content_->addWidget(emptyState_);
    content_->addWidget(listView_);

    deleteSheet_ = bindSheet(state, AppStateField::showDeleteConfirmation, &AppStateFields::showDeleteConfirmation,
                             &AppStateFields::setShowDeleteConfirmation, this,
                             [&state](QWidget* window) { return new DeleteConfirmationDialog(state, window); });
    // Unlike the deletion flag, this one is a member that no observer watches, so the handler
    // below has to set it first and then call sync on the binding itself.
    pruneSheet_ = new SheetBinding(
        this, [this] { return showPruneStoppedDialog_; }, [this] { showPruneStoppedDialog_ = false; },
        [&state](QWidget* window) { return new PruneStoppedDialog(state, window); });
    connect(actionRow_, &ContainerActionRow::pruneRequested, this, [this] {
        showPruneStoppedDialog_ = true;
        pruneSheet_->sync();
    });

    observeState(state, this, {AppStateField::containers, AppStateField::dockerContainers}, [this] { syncRows(); });
    observeState(state, this, {AppStateField::isLoading}, [this] { sync(); });
    observeState(state, this, {AppStateField::selectedContainerIDs}, [this] { placeRefreshButton(); });
    // Fills the table and chooses the content at once, so rows loaded before the page was made do
    // not wait for the next change.
    syncRows();
}

// Until a button has been handed over, refresh_ is null and the overload below returns early, so
// selection changes before that do no harm.
void ContainersView::placeRefreshButton(QPushButton* button) {
    refresh_ = button;
    placeRefreshButton();
}

// Beside the command controls the button would widen the page beyond the centre column that a detail panel leaves,
// so with one container selected it moves to the action row, whose set is narrower then.
void ContainersView::placeRefreshButton() {
    // Exactly one selected id puts the button in the action row; none, or two and more, in the
    // command row. Going from two ids to three therefore leaves the row as it is, and the test
    // below returns without touching the layouts.
    const bool single = state_.selectedContainerIDs().size() == 1;
    QWidget* row = single ? static_cast<QWidget*>(actionRow_) : commandRow_;
    if (!refresh_ || row == refreshRow_) {
        return;
    }
    // Null before the first placement, when there is no layout to leave. removeWidget takes the
    // button out of the old row's layout without deleting it, so the same button can be added to
    // the other row.
    if (refreshRow_) {
        refreshRow_->layout()->removeWidget(refresh_);
    }
    refreshRow_ = row;
    if (single) {
        actionRow_->addTrailingButton(refresh_);
    } else {
        commandRow_->addTrailingButton(refresh_);
    }
}

// The rows go in before sync, which counts them in the list view's model; the other way round it
// would choose the content by the old rows.
void ContainersView::syncRows() {
    listView_->setRows(state_.allContainers());
    sync();
}

// Rows win over the loading flag: with rows present a refresh keeps the table on screen. An empty
// model shows the loading view while isLoading holds and the empty state once it does not.
void ContainersView::sync() {
    const bool empty = listView_->model()->rowCount() == 0;
    if (empty && state_.isLoading()) {
        content_->setCurrentWidget(loadingView_);
    } else if (empty) {
        content_->setCurrentWidget(emptyState_);
    } else {
        content_->setCurrentWidget(listView_);
    }
}

QWidget* ContainersView::currentContent() const {
    return content_->currentWidget();
}

} // namespace pallinor
