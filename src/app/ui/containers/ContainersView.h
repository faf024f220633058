// ContainersView: the Containers page. Top to bottom: the command row (one container selected), the action row
// (one of three button sets after the selection), and the content: "Loading containers..." while the first load
// runs, "No Containers" when neither runtime lists any, otherwise the table of both runtimes' rows. It opens the
// delete confirmation while AppState.showDeleteConfirmation is set and the prune confirmation after "Prune
// Stopped" (a flag of the page's own). The window's Refresh button sits at the trailing end of the command row, or,
// while the command controls fill that row, of the action row.
// Everything it does goes to AppState; a refresh reaches the table as row changes only. Main thread only; the state
// outlives the page, which the main window makes per page switch.
//   auto* page = new ContainersView(state, window);
//   page->listView()->table();   // the container table
#pragma once

#include "app/ui/kit/RefreshButtonHost.h"

#include <QWidget>

class QStackedWidget;

namespace pallinor {

class AppState;
class ContainerActionRow;
class ContainerCommandRow;
class ContainerListView;
class EmptyStateView;
class SheetBinding;

class ContainersView final : public QWidget, public RefreshButtonHost {
    Q_OBJECT

public:
    explicit ContainersView(AppState& state, QWidget* parent = nullptr);

    void placeRefreshButton(QPushButton* button) override;

    // Chooses the content after the rows and the loading flag; idempotent.
    void sync();

    ContainerCommandRow* commandRow() const { return commandRow_; }
    ContainerActionRow* actionRow() const { return actionRow_; }
    ContainerListView* listView() const { return listView_; }
    QWidget* loadingView() const { return loadingView_; }
    EmptyStateView* emptyStateView() const { return emptyState_; }
    QWidget* currentContent() const;
    SheetBinding* deleteSheet() const { return deleteSheet_; }
    SheetBinding* pruneSheet() const { return pruneSheet_; }

private:
    void syncRows();
    void placeRefreshButton();

    AppState& state_;
    ContainerCommandRow* commandRow_;
    ContainerActionRow* actionRow_;
    QStackedWidget* content_;
    QWidget* loadingView_;
    EmptyStateView* emptyState_;
    ContainerListView* listView_;
    QPushButton* refresh_ = nullptr;
    QWidget* refreshRow_ = nullptr;
    bool showPruneStoppedDialog_ = false;
    SheetBinding* deleteSheet_;
    SheetBinding* pruneSheet_;
};

} // namespace pallinor
