// ContainerListView: the table of containers of the Containers page: one row per container of either runtime in
// eight columns, several rows selectable, sorted by a header click (the page's order until then), the start/stop
// button of each row, a context menu, Ctrl+C copying the selected rows' text (table cells cannot hold selectable
// text), and a small progress indicator in the top-right corner while the state loads. The selection is
// AppState's selectedContainerIDs, read and written both ways. Main thread only; the state outlives the view.
//   auto* table = new ContainerListView(state, page);
//   table->setRows(state.allContainers());   // inserts, removals and changes only
#pragma once

#include "app/model/ContainerRow.h"
#include "app/state/AppStateFieldTypes.h"

#include <QWidget>

#include <vector>

class QMenu;
class QTableView;

namespace pallinor {

class AppState;
class BusyIndicator;
class ContainerTableModel;
class ContainerTableSortProxy;

class ContainerListView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int loadingIndicatorInset = 12;

    explicit ContainerListView(AppState& state, QWidget* parent = nullptr);

    void setRows(std::vector<ContainerRow> rows);
    // Brings the busy markers and the loading indicator up to date with the state; idempotent.
    void sync();
    // Selects the rows of the state's selectedContainerIDs; nothing happens when they are selected already.
    void syncSelection();

    // The rows in the order the table shows them.
    std::vector<ContainerRow> rowsInTableOrder() const;
    // The ids a context menu opened at `viewportPosition` applies to: the clicked row, the whole selection when
    // that row is part of it, nothing on empty space.
    IdentifierSet contextMenuIDs(const QPoint& viewportPosition) const;
    // Builds the context menu for a click at `viewportPosition`, as the right mouse button opens it.
    QMenu* makeContextMenu(const QPoint& viewportPosition);
    void copySelectedRows() const;

    QTableView* table() const { return table_; }
    ContainerTableModel* model() const { return model_; }
    ContainerTableSortProxy* sortProxy() const { return proxy_; }
    BusyIndicator* loadingIndicator() const { return loadingIndicator_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Ctrl+C in the table copies the selected rows, not only the current cell as the view would.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void configureColumns();
    void sortIndicatorChanged(int section, Qt::SortOrder order);
    void selectionChangedByUser();
    void placeLoadingIndicator();

    AppState& state_;
    ContainerTableModel* model_;
    ContainerTableSortProxy* proxy_;
    QTableView* table_;
    BusyIndicator* loadingIndicator_;
    int sortSection_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool applyingSelection_ = false;
};

} // namespace pallinor
