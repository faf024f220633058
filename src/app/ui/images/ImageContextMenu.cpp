/*
 * Builds the menu for one set of image ids. The enabled states are worked out once, when the menu
 * is made, and addItem ties each item to an action that runs after the ids have become the state's
 * selection. Run Container goes to the state directly; the other items go through the page's
 * requests.
 */
#include "app/ui/images/ImageContextMenu.h"

#include "app/state/AppState.h"
#include "app/ui/images/ImageActionAvailability.h"
#include "app/ui/kit/PopupMenu.h"
#include "app/ui/kit/SymbolRegistry.h"

#include <QAction>
#include <QMenu>

namespace pallinor {
namespace {

void addItem(QMenu& menu, AppState& state, const IdentifierSet& ids, const char* title, const char* symbol,
             bool enabled, std::function<void()> action) {
    QAction* item = menu.addAction(QString::fromUtf8(title));
    setSymbol(item, symbol);
    item->setEnabled(enabled);
    // The ids are copied, as the caller's set may be gone when the item is chosen; the state is
    // held by reference and must outlive the menu. Selecting comes first because
    // showRunFormOfSelectedImage reads the selection.
    QObject::connect(item, &QAction::triggered, &menu, [&state, ids, action = std::move(action)] {
        state.selectImageIDs(ids);
        action();
    });
}

} // namespace

QMenu* makeImageContextMenu(AppState& state, const std::vector<ImageRow>& tableRows, const IdentifierSet& ids,
                            const ImageBuildLogs& logs, const ImagePageRequests& requests, QWidget* parent) {
    const ImageActionAvailability actions = imageMenuActions(tableRows, ids, state.isBatchActionRunning(), logs);
    QMenu* menu = makePopupMenu(parent);
    menu->setObjectName("images.contextMenu");
    addItem(*menu, state, ids, "Run Container", "play.fill", actions.runContainer,
            [&state] { showRunFormOfSelectedImage(state); });
    addItem(*menu, state, ids, "View Logs", "doc.text", actions.viewLogs, requests.viewLogs);
    addItem(*menu, state, ids, "Tag", "tag", actions.tag,
            [open = requests.openSheet] { open(ImageActionSheet::imageTag); });
    menu->addSeparator();
    addItem(*menu, state, ids, "Delete", "trash", actions.remove, requests.confirmDelete);
    return menu;
}

} // namespace pallinor
