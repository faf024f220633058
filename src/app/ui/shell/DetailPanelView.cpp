/*
 * A free function reduces the app state to one panel choice, and the widget keeps at most one
 * child panel to match it. The constructor subscribes to the three fields named there and calls
 * sync() once for the starting state. Later changes run sync() again, which returns early while
 * the choice stands and otherwise replaces the panel.
 */
#include "app/ui/shell/DetailPanelView.h"

#include "app/state/AppState.h"
#include "app/ui/images/ImageDetailView.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/panels/CommandView.h"
#include "app/ui/panels/LogView.h"

#include <QVBoxLayout>

namespace pallinor {

namespace {

QWidget* makePanel(DetailPanelContent content, AppState& state, QWidget* parent) {
    switch (content) {
    case DetailPanelContent::imageDetails:
        return new ImageDetailView(state, parent);
    case DetailPanelContent::logs:
        return new LogView(state, parent);
    case DetailPanelContent::commandOutput:
        return new CommandView(state, parent);
    case DetailPanelContent::nothing:
        break;
    }
    return nullptr;
}

} // namespace

// The order of the tests is the priority: on Images the details win even with both panel flags
// set, and elsewhere logs win over command output. With no page selected, the layout test assumes
// containers and the Images test fails.
DetailPanelContent detailPanelContent(const AppState& state) {
    const SidebarItem page = state.selectedMenu().value_or(SidebarItem::containers);
    if (usesSingleColumnLayout(page)) {
        return DetailPanelContent::nothing;
    }
    if (state.selectedMenu() == SidebarItem::images) {
        return DetailPanelContent::imageDetails;
    }
    if (state.showLogsPanel()) {
        return DetailPanelContent::logs;
    }
    if (state.showCommandPanel()) {
        return DetailPanelContent::commandOutput;
    }
    return DetailPanelContent::nothing;
}

DetailPanelView::DetailPanelView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setAccessibilityIdentifier(this, "detail");
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    observeState(state, this,
                 {AppStateField::selectedMenu, AppStateField::showLogsPanel, AppStateField::showCommandPanel},
                 [this] { sync(); });
    sync();
}

void DetailPanelView::sync() {
    const DetailPanelContent wanted = detailPanelContent(state_);
    // The second test checks that a panel exists exactly when one is wanted. At the start, with
    // nothing wanted and no panel, both tests hold and nothing is built.
    if (wanted == shown_ && (panel_ != nullptr) == (wanted != DetailPanelContent::nothing)) {
        return;
    }
    if (panel_) {
        // The change may come from the panel's own Close, still inside its click: the panel goes once that has
        // returned.
        panel_->hide();
        // Deletion is put off, so the old panel leaves the layout now and does not share it with
        // its successor.
        layout()->removeWidget(panel_);
        panel_->deleteLater();
    }
    // For nothing this stores null, so panel_ does not keep pointing at the widget about to be
    // deleted.
    panel_ = makePanel(wanted, state_, this);
    shown_ = wanted;
    if (panel_) {
        layout()->addWidget(panel_);
    }
}

} // namespace pallinor
