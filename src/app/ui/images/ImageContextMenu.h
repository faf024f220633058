// makeImageContextMenu: the context menu of the Images table, built for the rows it was opened on. `ids` are the
// rows it applies to (the clicked row, or the whole selection when the clicked row is part of it); `tableRows`
// are the table's rows in the order it shows them. Items: "Run Container", "View Logs", "Tag", a separator and
// "Delete", enabled by the page's action rules read when the menu is built. Each item first makes `ids` the
// selection, then acts. The caller owns the menu (parented to `parent`) and shows it with popup(). Main thread.
//   QMenu* menu = makeImageContextMenu(state, table.rowsInTableOrder(), {"sha256:1"}, logs, requests, &table);
#pragma once

#include "app/model/ImageRow.h"
#include "app/state/AppStateFieldTypes.h"
#include "app/ui/images/ImagePageRequests.h"

#include <vector>

class QMenu;
class QWidget;

namespace pallinor {

class AppState;
class ImageBuildLogs;

QMenu* makeImageContextMenu(AppState& state, const std::vector<ImageRow>& tableRows, const IdentifierSet& ids,
                            const ImageBuildLogs& logs, const ImagePageRequests& requests, QWidget* parent);

} // namespace pallinor
