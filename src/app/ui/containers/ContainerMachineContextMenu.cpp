/*
 * Builds the menu with its items wired to callbacks that may run long after this function has
 * returned. For that reason the callbacks hold copies: the id or the whole row, a guarded pointer
 * to the page and a plain pointer to the state, which must outlive the menu. Whether an item is
 * enabled is decided once, while the menu is built, so a menu is meant for one showing.
 */
#include "app/ui/containers/ContainerMachineContextMenu.h"

#include "app/state/AppState.h"
#include "app/ui/containers/ContainerMachineTableRows.h"
#include "app/ui/containers/ContainerMachineView.h"
#include "app/ui/kit/PopupMenu.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SymbolRegistry.h"

#include <QMenu>
#include <QPointer>

#include <functional>

namespace pallinor {

namespace {

// The menu is the context of the connection, so the callback goes away with the menu.
void addItem(QMenu& menu, const char* title, const char* symbol, bool enabled, std::function<void()> run) {
    QAction* action = menu.addAction(title);
    setSymbol(action, symbol);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, &menu, std::move(run));
}

} // namespace

QMenu* makeMachineContextMenu(ContainerMachineView& page, AppState& state, const MachineRow& machine, QWidget* parent) {
    QMenu* menu = makePopupMenu(parent);
    const bool loading = state.isLoading();
    const bool running = isRunningMachine(machine);
    QPointer<ContainerMachineView> guarded(&page);
    const std::string id = machine.id;
    // Selects the row, then starts the state's action on it.
    const auto selectThen = [guarded, id](std::function<void()> action) {
        // With the page gone the selection is skipped but the action still runs, since it needs
        // just the state and the id.
        return [guarded, id, action = std::move(action)] {
            if (guarded) {
                guarded->selectMachine(id);
            }
            action();
        };
    };
    AppState* owner = &state;
    addItem(*menu, "Run", "play.fill", !running && !loading,
            selectThen([owner, id] { startScreenTask(owner->startMachine(id)); }));
    addItem(*menu, "Stop", "stop.fill", running && !loading,
            selectThen([owner, id] { startScreenTask(owner->stopMachine(id)); }));
    addItem(*menu, "Logs", "doc.text", true, selectThen([owner, id] { owner->showMachineLogs(id); }));
    // Edit takes a copy of the whole row, because the editor is opened from the row's values and
    // not from its id alone.
    addItem(*menu, "Edit", "pencil", !loading, [guarded, machine] {
        if (guarded) {
            guarded->presentSettingsEditor(machine);
        }
    });
    addItem(*menu, "Inspect", "info.circle", !loading,
            selectThen([owner, id] { startScreenTask(owner->inspectMachine(id)); }));
    // The question is about the selected machine, not about an id handed over, so selectThen must
    // have selected this row before it is asked.
    addItem(*menu, "Delete", "trash", !loading, selectThen([guarded] {
        if (guarded) {
            guarded->askToDeleteSelectedMachine();
        }
    }));
    return menu;
}

} // namespace pallinor
