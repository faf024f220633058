/*
 * Assembles the column for the page selected at construction and does not follow later changes of
 * selection. The Refresh button is made before the page, since the page may take it in; the
 * observer then only switches it on and off.
 */
#include "app/ui/shell/CenterPanelView.h"

#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/RefreshButtonHost.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/shell/PageViews.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace pallinor {

// With no selection, the first test falls back to Containers, and the other two hold because an
// empty optional differs from any value.
bool showsRefreshRow(const std::optional<SidebarItem>& selectedMenu) {
    return isImplemented(selectedMenu.value_or(SidebarItem::containers)) && selectedMenu != SidebarItem::env &&
           selectedMenu != SidebarItem::registry;
}

CenterPanelView::CenterPanelView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setAccessibilityIdentifier(this, "center");
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    const bool showsRefresh = showsRefreshRow(state.selectedMenu());
    if (showsRefresh) {
        refresh_ = new QPushButton(QStringLiteral("Refresh"), this);
        setAccessibilityIdentifier(refresh_, "refresh");
        setSymbol(refresh_, "arrow.clockwise");
        connect(refresh_, &QPushButton::clicked, this, [this] { startScreenTask(state_.refreshCurrentMenu(false)); });
    }
    page_ = makePageView(state.selectedMenu().value_or(SidebarItem::containers), state, this);
    // The button goes to exactly one place: the page's own row if it can host it, else a
    // right-aligned row added before the page and so above it.
    if (auto* host = dynamic_cast<RefreshButtonHost*>(page_); showsRefresh && host) {
        host->placeRefreshButton(refresh_);
    } else if (showsRefresh) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(refresh_);
        layout->addLayout(row);
    }
    layout->addWidget(page_, 1);
    observeState(state, this, {AppStateField::isLoading, AppStateField::isBatchActionRunning}, [this] { sync(); });
    sync();
}

void CenterPanelView::sync() {
    // refresh_ stays null on pages without the row.
    if (refresh_) {
        refresh_->setEnabled(!state_.isLoading() && !state_.isBatchActionRunning());
    }
}

} // namespace pallinor
