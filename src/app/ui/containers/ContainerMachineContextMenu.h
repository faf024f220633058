// ContainerMachineContextMenu: the context menu of a row of the machines page, acting on the row's machine whether
// or not it is selected: Run, Stop, Logs, Inspect and Delete select the row first, Edit opens the settings popover
// for it (selecting it on the way). Every item but Logs is disabled while the state is loading; Run only for a
// machine not running, Stop only for a running one. Main thread only; the menu is the caller's to show and own.
//   QMenu* menu = makeMachineContextMenu(page, state, machine, page);
//   menu->popup(globalPosition);
#pragma once

#include "app/model/MachineRow.h"

class QMenu;
class QWidget;

namespace pallinor {

class AppState;
class ContainerMachineView;

QMenu* makeMachineContextMenu(ContainerMachineView& page, AppState& state, const MachineRow& machine, QWidget* parent);

} // namespace pallinor
