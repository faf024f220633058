/*
 * Shows a popup in which the settings of one machine are loaded, edited and saved. present fills
 * in what the table row already knows, opens the popup and starts loadSettings, which replaces
 * those values when the fetch ends; saveThenClose sends the edited copy and closes the popup on
 * success. The members editSettings_, editSettingsExpanded_ and the loading flags hold the truth,
 * and sync copies them to the widgets, so code that changes one of them calls sync afterwards. The
 * machine is the page's selection, not a member here.
 */
#include "app/ui/containers/ContainerMachineSettingsPopover.h"

#include "app/model/MissingRecordValue.h"
#include "app/model/ResourceFormValidation.h"
#include "app/state/AppState.h"
#include "app/ui/containers/ContainerMachineSettingsView.h"
#include "app/ui/containers/ContainerMachineView.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/BusyIndicator.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace pallinor {

namespace {

QWidget* makeLoadingLine(QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* busy = new BusyIndicator(line);
    busy->setFixedSize(48, 12);
    layout->addWidget(busy);
    layout->addWidget(new QLabel("Loading settings...", line));
    layout->addStretch(1);
    return line;
}

} // namespace

// The page is the parent and so owns the popover, while Qt::Popup makes it a window of its own
// that closes on a click outside.
ContainerMachineSettingsPopover::ContainerMachineSettingsPopover(AppState& state, ContainerMachineView& page,
                                                                 QWidget* anchor)
    : QFrame(&page, Qt::Popup)
    , state_(state)
    , page_(page)
    , anchor_(anchor)
    , title_(new QLabel(this))
    , loading_(makeLoadingLine(this))
    , editor_(new ContainerMachineSettingsView(true, this))
    , cancel_(new QPushButton("Cancel", this))
    , save_(new QPushButton("Save", this)) {
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(popoverWidth);
    setAccessibilityIdentifier(this, "machines.settingsPopover");
    title_->setTextFormat(Qt::PlainText);
    applyTextStyle(title_, TextStyle::headline);
    setSymbol(cancel_, "xmark");
    setSymbol(save_, "checkmark");
    // Outside a QDialog a default button does not react to Return by itself; keyPressEvent does
    // that part.
    save_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(title_);
    layout->addWidget(loading_);
    layout->addWidget(editor_);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // The edit is stored first and sync then hands the same value back through setSettings. The
    // editor must not answer that call with another settingsEdited, or the two would call each
    // other without end.
    connect(editor_, &ContainerMachineSettingsView::settingsEdited, this,
            [this](const ContainerMachineSettings& settings) {
                editSettings_ = settings;
                sync();
            });
    connect(editor_, &ContainerMachineSettingsView::expandedChanged, this, [this](bool expanded) {
        editSettingsExpanded_ = expanded;
        sync();
    });
    connect(cancel_, &QPushButton::clicked, this, &ContainerMachineSettingsPopover::dismiss);
    connect(save_, &QPushButton::clicked, this, &ContainerMachineSettingsPopover::saveMachineSettings);
}

// Until the fetch ends the editor shows the row's CPU count as a disabled preview: "4" appears as
// "4", and the marker for a missing value as an empty field, since the marker would not be a
// number. The other settings start at their defaults.
void ContainerMachineSettingsPopover::present(const MachineRow& machine) {
    editSettings_ = ContainerMachineSettings{.cpus = machine.cpus == missingRecordValue ? "" : machine.cpus};
    editSettingsExpanded_ = true;
    // Save stays off until a fetch has succeeded, so the half-filled preview cannot be written
    // over the machine's real settings.
    hasLoadedSettings_ = false;
    isLoadingSettings_ = true;
    // loadSettings drops its result when this flag is false, so it has to be set before the task
    // starts.
    showEditMachine_ = true;
    sync();
    show();
    placeUnderAnchor();
    startScreenTask(
        loadSettings(QPointer<AppState>(&state_), QPointer<ContainerMachineSettingsPopover>(this), machine.id));
}

void ContainerMachineSettingsPopover::dismiss() {
    showEditMachine_ = false;
    hide();
}

// Copies the members to the widgets. The title follows the page's selection: "Edit web" for a
// machine with the id "web", "Edit Machine" when none is selected.
void ContainerMachineSettingsPopover::sync() {
    const std::optional<MachineRow> machine = page_.selectedMachine();
    title_->setText(QString::fromStdString("Edit " + (machine ? machine->id : std::string("Machine"))));
    loading_->setVisible(isLoadingSettings_);
    editor_->setSettings(editSettings_);
    editor_->setExpanded(editSettingsExpanded_);
    editor_->setEnabled(!isLoadingSettings_);
    save_->setEnabled(canSave());
    // The loading line and the editor's open or closed group change the height. Before the first
    // show this is skipped, as placeUnderAnchor adjusts the size itself.
    if (isVisible()) {
        adjustSize();
    }
}

// Loaded and not loading are separate conditions: after a failed fetch both flags are false, and
// the missing load alone keeps Save off.
bool ContainerMachineSettingsPopover::canSave() const {
    return hasLoadedSettings_ && !isLoadingSettings_ && !state_.isLoading() &&
           !MachineCreateValidation::validateWholeNumber(editSettings_.cpus, "CPUs must be a whole number") &&
           !MachineCreateValidation::validateMemory(editSettings_.memory);
}

void ContainerMachineSettingsPopover::saveMachineSettings() {
    const std::optional<MachineRow> machine = page_.selectedMachine();
    if (!machine) {
        return;
    }
    // The task gets its own copy of the settings, so edits made while it runs do not alter what is
    // being saved.
    startScreenTask(saveThenClose(QPointer<AppState>(&state_), QPointer<ContainerMachineSettingsPopover>(this),
                                  machine->id, editSettings_));
}

void ContainerMachineSettingsPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // A click outside closes a popup without asking; the flag follows it.
    showEditMachine_ = false;
}

void ContainerMachineSettingsPopover::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        dismiss();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return obeys the state of the Save button. It is consumed even when Save is off, so it
        // is not passed on to QFrame.
        if (save_->isEnabled()) {
            saveMachineSettings();
        }
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void ContainerMachineSettingsPopover::placeUnderAnchor() {
    adjustSize();
    // The popover's top left corner goes to the anchor's bottom left: for an anchor 28 pixels
    // high, the point (0, 28) in its coordinates, mapped to the screen.
    move(anchor_->mapToGlobal(QPoint(0, anchor_->height())));
}

// The arguments are taken by value because the coroutine goes on after present has returned. The
// guarded pointer turns null if the popover is destroyed during the wait, which is why it is
// tested before any member is touched.
QCoro::Task<> ContainerMachineSettingsPopover::loadSettings(QPointer<AppState> state,
                                                            QPointer<ContainerMachineSettingsPopover> popover,
                                                            std::string id) {
    std::optional<ContainerMachineSettings> settings = co_await state->fetchMachineSettings(id);
    // Closed meanwhile, or opened for another machine: the result belongs to no open popover.
    if (!popover || !popover->showEditMachine_ || popover->page_.selectedMachineID() != id) {
        co_return;
    }
    // Without a result the preview stays and hasLoadedSettings_ remains false. Loading still ends
    // below, so the loading line disappears and the editor is enabled, but Save is not.
    if (settings) {
        popover->editSettings_ = std::move(*settings);
        popover->hasLoadedSettings_ = true;
    }
    popover->isLoadingSettings_ = false;
    popover->sync();
}

QCoro::Task<> ContainerMachineSettingsPopover::saveThenClose(QPointer<AppState> state,
                                                             QPointer<ContainerMachineSettingsPopover> popover,
                                                             std::string id, ContainerMachineSettings settings) {
    const bool saved = co_await state->setMachineSettings(std::move(id), std::move(settings));
    // After a failed save the popover stays open with the user's edits in place. It may also have
    // been destroyed during the wait, hence the second test.
    if (saved && popover) {
        popover->dismiss();
    }
}

} // namespace pallinor
