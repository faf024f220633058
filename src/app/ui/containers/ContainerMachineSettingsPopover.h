// ContainerMachineSettingsPopover: the machines page's settings popover, 480 wide, always hanging under the page's
// Edit button: "Edit <id>" (or "Edit Machine" while the page's search hides the machine), "Loading settings..."
// while the machine's settings are read, the settings editor with the restart notice, Cancel (Escape) and Save
// (Return). It opens with the row's CPUs (none for the unreported mark) and the rest blank, then shows the
// settings the runtime returns; a result that comes after the popover closed or the page's selection moved is
// dropped. Save writes the edited value to the selected machine and closes on success; it is enabled only with
// loaded, valid settings while the state is not loading. Hiding it, by any means, closes it. Main thread only;
// the page owns the popover and outlives it, the state outlives both.
//   auto* popover = new ContainerMachineSettingsPopover(state, page, page->editButton());
//   popover->present(row);
#pragma once

#include "app/model/ContainerMachineSettings.h"
#include "app/model/MachineRow.h"

#include <QFrame>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <string>

class QLabel;
class QPushButton;

namespace pallinor {

class AppState;
class ContainerMachineSettingsView;
class ContainerMachineView;

class ContainerMachineSettingsPopover final : public QFrame {
    Q_OBJECT

public:
    static constexpr int popoverWidth = 480;

    ContainerMachineSettingsPopover(AppState& state, ContainerMachineView& page, QWidget* anchor);

    // Opens for the machine, already the page's selection, and starts reading its settings.
    void present(const MachineRow& machine);
    // Closes it; nothing happens when it is closed.
    void dismiss();
    void saveMachineSettings();
    // Brings the title, the loading line, the editor and Save up to date; idempotent. The page calls it at each
    // change of its selection, its search or the state.
    void sync();

    bool isPresented() const { return showEditMachine_; }
    bool isLoadingSettings() const { return isLoadingSettings_; }
    bool hasLoadedSettings() const { return hasLoadedSettings_; }
    const ContainerMachineSettings& editSettings() const { return editSettings_; }
    QLabel* titleLabel() const { return title_; }
    QWidget* loadingLine() const { return loading_; }
    ContainerMachineSettingsView* editor() const { return editor_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }

protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool canSave() const;
    void placeUnderAnchor();
    static QCoro::Task<> loadSettings(QPointer<AppState> state, QPointer<ContainerMachineSettingsPopover> popover,
                                      std::string id);
    static QCoro::Task<> saveThenClose(QPointer<AppState> state, QPointer<ContainerMachineSettingsPopover> popover,
                                       std::string id, ContainerMachineSettings settings);

    AppState& state_;
    ContainerMachineView& page_;
    QWidget* anchor_;
    QLabel* title_;
    QWidget* loading_;
    ContainerMachineSettingsView* editor_;
    QPushButton* cancel_;
    QPushButton* save_;
    bool showEditMachine_ = false;
    ContainerMachineSettings editSettings_;
    bool editSettingsExpanded_ = true;
    bool isLoadingSettings_ = false;
    bool hasLoadedSettings_ = false;
};

} // namespace pallinor
