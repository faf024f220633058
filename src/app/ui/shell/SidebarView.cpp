/*
 * Shows the pages the user can reach as a single-selection list and keeps it in step with AppState
 * in both directions. A change in an observed field runs sync, which rebuilds the rows if the
 * pages differ and then copies the selected page onto them. A pick by the user travels the other
 * way, through userSelected into selectMenu. listed_ holds the pages in row order, so an index
 * into it is also a row number.
 */
#include "app/ui/shell/SidebarView.h"

#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <string>
#include <utility>

namespace pallinor {

SidebarView::SidebarView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , list_(new QListWidget(this)) {
    setAccessibilityIdentifier(this, "sidebar");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setIconSize(QSize(16, 16));
    list_->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(list_);
    connect(list_, &QListWidget::itemSelectionChanged, this, &SidebarView::userSelected);
    // Besides the selected page these are the inputs of visibleMenuItems. An input added there has
    // to be added here too, or the rows stay stale until another field changes.
    observeState(state, this,
                 {AppStateField::selectedMenu, AppStateField::containerNavigationRestricted,
                  AppStateField::dockerNavigationRestricted, AppStateField::firstRunPreviewEnabled,
                  AppStateField::containerEnabled, AppStateField::dockerEnabled,
                  AppStateField::awsCredentialProxyEnabled},
                 [this] { sync(); });
    sync();
}

std::vector<SidebarItem> SidebarView::visibleMenuItems() const {
    return visibleItems(state_.containerNavigationRestricted(), state_.dockerNavigationRestricted(),
                        state_.firstRunPreviewEnabled(), state_.containerEnabled(), state_.dockerEnabled(),
                        state_.awsCredentialProxyEnabled());
}

void SidebarView::sync() {
    // Blocks the list's signals until sync returns. Otherwise clear() or setSelected() would reach
    // userSelected and be taken for a pick by the user.
    const QSignalBlocker quiet(list_);
    std::vector<SidebarItem> visible = visibleMenuItems();
    if (visible != listed_) {
        list_->clear();
        for (SidebarItem item : visible) {
            // Passing list_ as the parent appends the row and gives the list ownership, so clear()
            // above deletes the old rows.
            auto* row = new QListWidgetItem(symbolIcon(systemImage(item)), toQString(title(item)), list_);
            row->setData(accessibilityIdentifierRole, toQString("sidebar." + std::string(rawValue(item))));
            row->setData(symbolNameRole, toQString(systemImage(item)));
            row->setData(Qt::UserRole, toQString(rawValue(item)));
        }
        listed_ = std::move(visible);
    }
    const std::optional<SidebarItem>& selected = state_.selectedMenu();
    for (std::size_t index = 0; index < listed_.size(); ++index) {
        // With no selected page, or one that is not listed, this is false for every row and the
        // list ends up with no selection.
        const bool isSelected = selected == listed_[index];
        QListWidgetItem* row = list_->item(static_cast<int>(index));
        if (row->isSelected() != isSelected) {
            row->setSelected(isSelected);
        }
        if (isSelected) {
            // NoUpdate moves only the current item, leaving the selection set above as it is.
            list_->setCurrentItem(row, QItemSelectionModel::NoUpdate);
        }
    }
}

void SidebarView::userSelected() {
    const QList<QListWidgetItem*> rows = list_->selectedItems();
    std::optional<SidebarItem> picked;
    if (!rows.isEmpty()) {
        picked = sidebarItemFromRawValue(rows.first()->data(Qt::UserRole).toString().toStdString());
    }
    // Selecting the page that AppState already holds stops here, so it causes no further refresh.
    if (picked != state_.selectedMenu()) {
        state_.selectMenu(picked, true);
    }
}

} // namespace pallinor
