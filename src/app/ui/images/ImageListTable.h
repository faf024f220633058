// ImageListTable: the table of the Images page: one row per image of either runtime in five columns, several rows
// selectable, sorted by Image until a header is clicked, a context menu, and a small progress indicator over the
// top-trailing corner while the state loads. The selection is AppState's selectedImageIDs both ways: a user's change
// goes through selectImageIDs (which also closes the run form), a change from the state is shown under a guard, so
// a refresh never writes the selection back. Main thread only; the state outlives the table.
//   auto* table = new ImageListTable(state, logs, requests, page);
//   table->setRows(state.allImages());   // inserts, removals and changes only
#pragma once

#include "app/model/ImageRow.h"
#include "app/state/AppStateFieldTypes.h"
#include "app/ui/images/ImagePageRequests.h"

#include <QWidget>

#include <vector>

class QMenu;
class QTableView;

namespace pallinor {

class AppState;
class BusyOverlay;
class ImageBuildLogs;
class ImageTableModel;
class ImageTableSortProxy;

class ImageListTable final : public QWidget {
    Q_OBJECT

public:
    ImageListTable(AppState& state, const ImageBuildLogs& logs, ImagePageRequests requests, QWidget* parent = nullptr);

    void setRows(std::vector<ImageRow> rows);
    // Selects the rows of the state's selectedImageIDs; nothing happens when they are selected already.
    void syncSelection();

    std::vector<ImageRow> rowsInTableOrder() const;
    // The ids a context menu opened at `viewportPosition` applies to: the clicked row, the whole selection when
    // that row is part of it, nothing on empty space.
    IdentifierSet contextMenuIDs(const QPoint& viewportPosition) const;
    // Builds the context menu for a click at `viewportPosition`, as the right mouse button opens it.
    QMenu* makeContextMenu(const QPoint& viewportPosition);

    QTableView* table() const { return table_; }
    ImageTableModel* model() const { return model_; }
    ImageTableSortProxy* sortProxy() const { return proxy_; }
    BusyOverlay* loadingIndicator() const { return loadingIndicator_; }

private:
    void syncLoading();
    void selectionChangedByUser();

    AppState& state_;
    const ImageBuildLogs& logs_;
    ImagePageRequests requests_;
    ImageTableModel* model_;
    ImageTableSortProxy* proxy_;
    QTableView* table_;
    BusyOverlay* loadingIndicator_;
    bool applyingSelection_ = false;
};

} // namespace pallinor
