// makeContainerContextMenu: the context menu of the container table, built for the rows it was opened on. `ids`
// are the rows the menu applies to (the clicked row, or the whole selection when the clicked row is part of it;
// empty on empty space); `tableRows` are the table's rows in the order it shows them. One resulting row gives
// "Run", "Stop", "View Logs"; none or several give "Run Selected", "Stop Selected"; both end with a separator
// and "Delete". The enable rules are read when the menu is built. Each item first makes `ids` the selection,
// then starts its operation as a screen task and returns at once. The caller owns the menu (parented to
// `parent`) and shows it with popup(), never exec(). Main thread only.
//   QMenu* menu = makeContainerContextMenu(state, table.rowsInTableOrder(), {"web"}, &table);
//   menu->popup(QCursor::pos());
#pragma once

#include "app/model/ContainerRow.h"
#include "app/state/AppStateFieldTypes.h"

#include <vector>

class QMenu;
class QWidget;

namespace pallinor {

class AppState;

QMenu* makeContainerContextMenu(AppState& state, const std::vector<ContainerRow>& tableRows, const IdentifierSet& ids,
                                QWidget* parent);

} // namespace pallinor
