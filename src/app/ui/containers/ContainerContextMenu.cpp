/*
 * Builds a popup menu whose content depends on how many table rows match the given ids. Enabled
 * states are fixed while building, but the work is done later, when an item is triggered, so each
 * item carries its own copy of the ids and a reference to the state, which must outlive the menu.
 */
#include "app/ui/containers/ContainerContextMenu.h"

#include "app/state/AppState.h"
#include "app/ui/kit/PopupMenu.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SymbolRegistry.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <functional>

namespace pallinor {
namespace {

// One item: its title, symbol and enable rule, and what it does after making `ids` the selection.
void addItem(QMenu& menu, AppState& state, const IdentifierSet& ids, const char* title, const char* symbol,
             bool enabled, std::function<void()> action) {
    QAction* item = menu.addAction(QString::fromUtf8(title));
    setSymbol(item, symbol);
    item->setEnabled(enabled);
    // The menu is the connection's context object, so the handler goes away with it.
    QObject::connect(item, &QAction::triggered, &menu, [&state, ids, action = std::move(action)] {
        // The selection must be set before the action runs: the batch operations and the delete
        // confirmation take no ids.
        state.setSelectedContainerIDs(ids);
        action();
    });
}

} // namespace

QMenu* makeContainerContextMenu(AppState& state, const std::vector<ContainerRow>& tableRows, const IdentifierSet& ids,
                                QWidget* parent) {
    // Counts rows, not ids: one id listed by both runtimes gives two rows and so the batch items.
    // Ids without a row drop out.
    std::vector<ContainerRow> rows;
    std::copy_if(tableRows.begin(), tableRows.end(), std::back_inserter(rows),
                 [&ids](const ContainerRow& row) { return ids.contains(row.id); });

    QMenu* menu = makePopupMenu(parent);
    menu->setObjectName("containers.contextMenu");
    if (rows.size() == 1) {
        const ContainerRow row = rows.front();
        const bool busy = state.containerIsBusy(row.id);
        const auto primary = [&state, row] {
            startScreenTask(state.performPrimaryAction(row));
        };
        addItem(*menu, state, ids, "Run", "play.fill", row.isStopped() && !busy, primary);
        addItem(*menu, state, ids, "Stop", "pause.fill", row.isRunning() && !busy, primary);
        addItem(*menu, state, ids, "View Logs", "doc.text", true, [&state, id = row.id] { state.showLogs(id); });
    } else {
        const bool batchRunning = state.isBatchActionRunning();
        // On an empty list any_of is false, so both batch items are disabled when the menu opens
        // on empty space.
        const bool anyStopped = std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row.isStopped(); });
        const bool anyRunning = std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row.isRunning(); });
        addItem(*menu, state, ids, "Run Selected", "play.fill", !batchRunning && anyStopped,
                [&state] { startScreenTask(state.startSelectedContainers()); });
        addItem(*menu, state, ids, "Stop Selected", "pause.fill", !batchRunning && anyRunning,
                [&state] { startScreenTask(state.stopSelectedContainers()); });
    }
    menu->addSeparator();
    // This rule looks at the ids, not at the matching rows.
    addItem(*menu, state, ids, "Delete", "trash", !ids.empty() && !state.isBatchActionRunning(),
            [&state] { state.setShowDeleteConfirmation(true); });
    return menu;
}

} // namespace pallinor
