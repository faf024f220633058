// ContainerMachineView: the "Container Machines" page. The command bar, hidden but keeping its space while nothing is
// selected, in the first row, whose trailing end takes the window's Refresh button; a toolbar over a divider (Create;
// Run, Stop, Logs, Edit, Inspect and a red Delete on the selected machine; the search field, at most 220 wide; an
// icon-only Refresh), then "No machines yet", the no-match text with the search as typed, or the stack-drawn list of
// the machines the search keeps, in the state's order. The selection is the page's own identifier: a machine the search
// hides or a refresh removed counts as none while the identifier stays, and only a click, a row's menu or the delete
// task changes it. Each row has a context menu of the same actions on its machine. Delete asks first ("Delete
// Machine?"), closes at once and deletes after it. The settings popover hangs under Edit and closes when the selection
// changes; Create opens the create sheet. The state's machine timer runs from each show to the next hide (or the page's
// end). Main thread only; the state outlives the page, which the main window makes anew per page switch.
//   auto* page = new ContainerMachineView(state, parent);
#pragma once

#include "app/model/MachineRow.h"
#include "app/ui/kit/RefreshButtonHost.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace pallinor {

class AppState;
class ContainerMachineCommandBar;
class ContainerMachineSettingsPopover;
class Sheet;
class SheetBinding;
class StackTable;

class ContainerMachineView final : public QWidget, public RefreshButtonHost {
    Q_OBJECT

public:
    static constexpr int searchFieldMaximumWidth = 220;

    explicit ContainerMachineView(AppState& state, QWidget* parent = nullptr);
    ~ContainerMachineView() override;

    void placeRefreshButton(QPushButton* button) override;

    // Brings the toolbar, the command bar, the content and the rows up to date; idempotent.
    void sync();

    const std::optional<std::string>& selectedMachineID() const { return selectedMachineID_; }
    // The selected machine among the rows the search keeps.
    std::optional<MachineRow> selectedMachine() const;
    std::vector<MachineRow> visibleMachines() const;
    // Selects the machine; a change of selection closes the settings popover.
    void selectMachine(const std::string& id);
    // Opens the settings popover for the row, or for the selected machine when none is given.
    void presentSettingsEditor(const std::optional<MachineRow>& machine);
    void askToDeleteSelectedMachine();
    // What the create sheet calls when it is done; it closes also a sheet opened again meanwhile.
    void closeCreateSheet();

    QPushButton* createButton() const { return create_; }
    QPushButton* runButton() const { return run_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* logsButton() const { return logs_; }
    QPushButton* editButton() const { return edit_; }
    QPushButton* inspectButton() const { return inspect_; }
    QPushButton* deleteButton() const { return delete_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* refreshButton() const { return refresh_; }
    ContainerMachineCommandBar* commandBar() const { return commandBar_; }
    ContainerMachineSettingsPopover* settingsPopover() const { return popover_; }
    QLabel* messageLabel() const { return message_; }
    StackTable* table() const { return table_; }
    QWidget* currentContent() const;
    // The open sheets, or null.
    Sheet* createSheet() const;
    Sheet* deleteConfirmation() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeToolbar();
    void startOnSelectedMachine(QCoro::Task<> (AppState::*action)(std::string id));
    Sheet* makeDeleteConfirmation(QWidget* window);
    static QCoro::Task<> deleteThenClearSelection(QPointer<AppState> state, QPointer<ContainerMachineView> page,
                                                  std::string id);

    AppState& state_;
    QPushButton* create_;
    QPushButton* run_;
    QPushButton* stop_;
    QPushButton* logs_;
    QPushButton* edit_;
    QPushButton* inspect_;
    QPushButton* delete_;
    QLineEdit* search_;
    QPushButton* refresh_;
    ContainerMachineCommandBar* commandBar_;
    QHBoxLayout* commandRow_;
    QStackedWidget* content_;
    QWidget* messageView_;
    QLabel* message_;
    StackTable* table_;
    ContainerMachineSettingsPopover* popover_;
    SheetBinding* createSheet_ = nullptr;
    SheetBinding* deleteSheet_ = nullptr;
    bool showCreateMachine_ = false;
    bool showDeleteConfirmation_ = false;
    std::optional<std::string> selectedMachineID_;
    // Between a show and the next hide: the timer is this page's to stop.
    bool onScreen_ = false;
};

} // namespace pallinor
