/*
 * Shows the machine list with its toolbar, search, command bar and sheets, and runs the actions on
 * the selected machine. State changes, search edits and row presses all end in sync(), which
 * redraws the page from the app state, the search text and selectedMachineID_. The toolbar's
 * machine actions look the selection up again through selectedMachine(), so a machine hidden by
 * the search is out of their reach. Each sheet is opened or closed by setting its flag and then
 * syncing its SheetBinding. The state's auto refresh is started when the page is shown and stopped
 * when it is hidden or destroyed.
 */
#include "app/ui/containers/ContainerMachineView.h"

#include "app/model/ResourceListFiltering.h"
#include "app/state/AppState.h"
#include "app/ui/containers/ContainerMachineCommandBar.h"
#include "app/ui/containers/ContainerMachineContextMenu.h"
#include "app/ui/containers/ContainerMachineCreateView.h"
#include "app/ui/containers/ContainerMachineSettingsPopover.h"
#include "app/ui/containers/ContainerMachineTableRows.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/ConfirmationDialog.h"
#include "app/ui/kit/DestructiveButton.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SheetBinding.h"
#include "app/ui/kit/StackTable.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pallinor {

namespace {

constexpr int machinePageSpacing = 12;

// The button is made without a parent; makeToolbar() adds it to the toolbar's layout, which gives
// it one.
QPushButton* makeToolButton(const char* title, const char* symbol, const char* identifier) {
    auto* button = new QPushButton(title);
    setSymbol(button, symbol);
    setAccessibilityIdentifier(button, identifier);
    return button;
}

} // namespace

// The order in the body matters: makeToolbar() gives the parentless controls an owner, the popover
// takes edit_ as its anchor, and the closing sync() calls into the popover and so must come after
// it is made.
ContainerMachineView::ContainerMachineView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , create_(makeToolButton("Create", "plus.circle", "machines.create"))
    , run_(makeToolButton("Run", "play.fill", "machines.run"))
    , stop_(makeToolButton("Stop", "stop.fill", "machines.stop"))
    , logs_(makeToolButton("Logs", "doc.text", "machines.logs"))
    , edit_(makeToolButton("Edit", "pencil", "machines.edit"))
    , inspect_(makeToolButton("Inspect", "info.circle", "machines.inspect"))
    , delete_(makeToolButton("Delete", "trash", "machines.delete"))
    , search_(new QLineEdit)
    , refresh_(new QPushButton)
    , commandBar_(new ContainerMachineCommandBar(
          state,
          [this]() -> std::optional<std::string> {
              // Looked up at each call, so the bar gets the selection of that moment, and no id
              // while the search hides the selected machine.
              const std::optional<MachineRow> machine = selectedMachine();
              return machine ? std::optional(machine->id) : std::nullopt;
          },
          this))
    , commandRow_(new QHBoxLayout)
    , content_(new QStackedWidget(this))
    , messageView_(new QWidget(content_))
    , message_(new QLabel(messageView_))
    , table_(new StackTable(machineTableColumns(), StackTable::Style::framed, content_))
    , popover_(nullptr) {
    setAccessibilityIdentifier(this, "machines.page");
    QWidget* toolbar = makeToolbar();
    popover_ = new ContainerMachineSettingsPopover(state_, *this, edit_);

    // Qt gives a hidden widget no room in its layout unless its size policy retains it.
    QSizePolicy keepsSpace = commandBar_->sizePolicy();
    keepsSpace.setRetainSizeWhenHidden(true);
    commandBar_->setSizePolicy(keepsSpace);

    // The message can contain the search text. As plain text, a search for "<b>" is shown as
    // typed; with the label's automatic format it could be taken for markup.
    message_->setTextFormat(Qt::PlainText);
    applySecondaryTextColor(message_);
    setAccessibilityIdentifier(messageView_, "machines.message");
    auto* messageLayout = new QVBoxLayout(messageView_);
    messageLayout->setSpacing(machinePageSpacing);
    messageLayout->addWidget(message_, 0, Qt::AlignLeft | Qt::AlignTop);
    messageLayout->addStretch(1);
    content_->addWidget(messageView_);
    content_->addWidget(table_);

    // The command bar shares its row with the window's Refresh button rather than lying between the toolbar and the
    // list: hidden, it leaves no empty band over the list, and the list stays put when a machine is selected.
    commandRow_->setContentsMargins(0, 0, 0, 0);
    commandRow_->addWidget(commandBar_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(machinePageSpacing);
    layout->addLayout(commandRow_);
    layout->addWidget(borderBottom(toolbar));
    layout->addWidget(content_, 1);

    // The first function reads the flag, the second clears it and the third builds the sheet.
    createSheet_ = new SheetBinding(
        this, [this] { return showCreateMachine_; }, [this] { showCreateMachine_ = false; },
        [this](QWidget* window) -> Sheet* {
            // The sheet is given the window, not this page, as its parent, so its close callback
            // holds a QPointer, which turns null if the page is deleted first.
            QPointer<ContainerMachineView> page(this);
            return new ContainerMachineCreateView(
                state_,
                [page] {
                    if (page) {
                        page->closeCreateSheet();
                    }
                },
                window);
        });
    deleteSheet_ = new SheetBinding(
        this, [this] { return showDeleteConfirmation_; }, [this] { showDeleteConfirmation_ = false; },
        [this](QWidget* window) { return makeDeleteConfirmation(window); });

    connect(create_, &QPushButton::clicked, this, [this] {
        showCreateMachine_ = true;
        createSheet_->sync();
    });
    connect(run_, &QPushButton::clicked, this, [this] { startOnSelectedMachine(&AppState::startMachine); });
    connect(stop_, &QPushButton::clicked, this, [this] { startOnSelectedMachine(&AppState::stopMachine); });
    connect(inspect_, &QPushButton::clicked, this, [this] { startOnSelectedMachine(&AppState::inspectMachine); });
    connect(logs_, &QPushButton::clicked, this, [this] {
        if (const std::optional<MachineRow> machine = selectedMachine()) {
            state_.showMachineLogs(machine->id);
        }
    });
    connect(edit_, &QPushButton::clicked, this, [this] { presentSettingsEditor(std::nullopt); });
    connect(delete_, &QPushButton::clicked, this, &ContainerMachineView::askToDeleteSelectedMachine);
    connect(refresh_, &QPushButton::clicked, this, [this] { startScreenTask(state_.refreshCurrentMenu(true)); });
    connect(search_, &QLineEdit::textChanged, this, &ContainerMachineView::sync);
    connect(table_, &StackTable::rowPressed, this, [this](const QString& id) { selectMachine(id.toStdString()); });
    connect(table_, &StackTable::rowContextMenuRequested, this, [this](const QString& id, const QPoint& at) {
        // The menu needs the full row, but the signal brings only an id. If that machine is no
        // longer visible, no menu opens.
        for (const MachineRow& machine : visibleMachines()) {
            if (machine.id == id.toStdString()) {
                QMenu* menu = makeMachineContextMenu(*this, state_, machine, this);
                // popup() returns at once, so the menu has to outlive this handler; it deletes
                // itself when it closes, rather than piling up under the page with each request.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(at);
                return;
            }
        }
    });
    observeState(state_, this, {AppStateField::machines, AppStateField::isLoading}, [this] { sync(); });
    sync();
}

ContainerMachineView::~ContainerMachineView() {
    // A page deleted while shown gets no hide of its own; one hidden first has stopped its timer already, and one
    // made since may have started it anew.
    if (onScreen_) {
        state_.stopMachineAutoRefresh();
    }
}

// The command bar has the row's stretch, so the button keeps its own width at the right end.
// Adding it to this layout also makes it a child of the page.
void ContainerMachineView::placeRefreshButton(QPushButton* button) {
    commandRow_->addWidget(button, 0, Qt::AlignVCenter);
}

QWidget* ContainerMachineView::makeToolbar() {
    auto* toolbar = new QWidget(this);
    auto* tools = new QHBoxLayout(toolbar);
    tools->setSpacing(machinePageSpacing);
    styleAsDestructive(delete_);
    search_->setPlaceholderText("Search machines...");
    search_->setMaximumWidth(searchFieldMaximumWidth);
    search_->setClearButtonEnabled(false);
    setAccessibilityIdentifier(search_, "machines.search");
    setSymbol(refresh_, "arrow.clockwise");
    setAccessibilityIdentifier(refresh_, "machines.refresh");
    // After the identifier, which sets the accessible name too.
    refresh_->setAccessibleName("Refresh machines");
    refresh_->setToolTip("Refresh machines");
    // The list's order is the buttons' order from left to right.
    for (QPushButton* button : {create_, run_, stop_, logs_, edit_, inspect_, delete_}) {
        tools->addWidget(button, 0, Qt::AlignVCenter);
    }
    tools->addStretch(1);
    tools->addWidget(search_, 0, Qt::AlignVCenter);
    tools->addWidget(refresh_, 0, Qt::AlignVCenter);
    return toolbar;
}

// An empty state and an empty search result get different messages: with three machines and a
// search for "zz" that fits none, the page says "No machines matching 'zz'". The table's rows are
// refilled only when there is something to list; behind a message they stay as they were.
void ContainerMachineView::sync() {
    const std::vector<MachineRow> rows = visibleMachines();
    if (state_.machines().empty()) {
        message_->setText("No machines yet");
        content_->setCurrentWidget(messageView_);
    } else if (rows.empty()) {
        message_->setText("No machines matching '" + search_->text() + "'");
        content_->setCurrentWidget(messageView_);
    } else {
        std::vector<StackTableRow> tableRows;
        tableRows.reserve(rows.size());
        for (const MachineRow& row : rows) {
            tableRows.push_back(machineTableRow(row));
        }
        table_->setRows(tableRows);
        content_->setCurrentWidget(table_);
    }
    // The stored id is kept even when the search hides its row, so clearing the search brings the
    // selection back.
    table_->setSelectedID(selectedMachineID_);

    // A selected but hidden machine counts as none here, which disables its buttons and hides the
    // command bar.
    const std::optional<MachineRow> selected = selectedMachine();
    const bool loading = state_.isLoading();
    const bool running = selected && isRunningMachine(*selected);
    // At most one of Run and Stop is enabled: Stop for a running machine, Run for one with any
    // other status, and neither without a selection or during loading.
    run_->setEnabled(selected && !running && !loading);
    stop_->setEnabled(running && !loading);
    // Logs does not depend on loading, unlike the other buttons that act on a machine.
    logs_->setEnabled(selected.has_value());
    for (QPushButton* button : {edit_, inspect_, delete_}) {
        button->setEnabled(selected && !loading);
    }
    refresh_->setEnabled(!loading);
    commandBar_->setVisible(selected.has_value());
    popover_->sync();
}

// Filtered afresh at each call, so a result is a copy that does not follow later changes of the
// state or the search.
std::vector<MachineRow> ContainerMachineView::visibleMachines() const {
    return ResourceListFiltering::machines(state_.machines(), search_->text().toStdString());
}

std::optional<MachineRow> ContainerMachineView::selectedMachine() const {
    if (!selectedMachineID_) {
        return std::nullopt;
    }
    // The loop runs over a temporary copy of the rows, so moving one out leaves the state's own
    // list untouched.
    for (MachineRow& machine : visibleMachines()) {
        if (machine.id == *selectedMachineID_) {
            return std::move(machine);
        }
    }
    return std::nullopt;
}

void ContainerMachineView::selectMachine(const std::string& id) {
    // An unset selection differs from every id, so the first press also enters here. Pressing the
    // selected row again skips this and leaves an open popover open.
    if (selectedMachineID_ != id) {
        selectedMachineID_ = id;
        popover_->dismiss();
    }
    sync();
}

// A given machine takes precedence over the selection; without either, nothing happens.
void ContainerMachineView::presentSettingsEditor(const std::optional<MachineRow>& machine) {
    const std::optional<MachineRow> target = machine ? machine : selectedMachine();
    if (!target) {
        return;
    }
    // Selecting first closes a popover open for another machine; the one opened next is this machine's.
    selectMachine(target->id);
    popover_->present(*target);
}

// Only sets the flag; the machine is picked in makeDeleteConfirmation(), when the dialog is built.
void ContainerMachineView::askToDeleteSelectedMachine() {
    showDeleteConfirmation_ = true;
    deleteSheet_->sync();
}

// The flag has to be cleared before the sync, which reads it to decide whether the sheet should be
// there.
void ContainerMachineView::closeCreateSheet() {
    showCreateMachine_ = false;
    createSheet_->sync();
}

QWidget* ContainerMachineView::currentContent() const {
    return content_->currentWidget();
}

Sheet* ContainerMachineView::createSheet() const {
    return createSheet_->sheet();
}

Sheet* ContainerMachineView::deleteConfirmation() const {
    return deleteSheet_->sheet();
}

void ContainerMachineView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Records that this page started the refresh, which hideEvent() and the destructor check
    // before they stop it.
    onScreen_ = true;
    state_.startMachineAutoRefresh();
}

void ContainerMachineView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A hide with no recorded show must not stop a refresh that this page did not start.
    if (onScreen_) {
        onScreen_ = false;
        state_.stopMachineAutoRefresh();
    }
}

// Run, Stop and Inspect share this lookup and differ only in the member function they pass. The
// action takes its id by value, so the task does not depend on the local row after this returns.
void ContainerMachineView::startOnSelectedMachine(QCoro::Task<> (AppState::*action)(std::string id)) {
    if (const std::optional<MachineRow> machine = selectedMachine()) {
        startScreenTask((state_.*action)(machine->id));
    }
}

Sheet* ContainerMachineView::makeDeleteConfirmation(QWidget* window) {
    const std::optional<MachineRow> machine = selectedMachine();
    if (!machine) {
        return nullptr;
    }
    auto* dialog = new ConfirmationDialog("Delete Machine?", "Are you sure you want to delete '" + machine->id + "'?",
                                          "Delete", "trash", window);
    setAccessibilityIdentifier(dialog, "machines.deleteConfirmation");
    // The id is copied when the dialog is built, so confirming deletes the machine named in the
    // question even if the selection has changed since.
    connect(dialog, &ConfirmationDialog::confirmed, this, [this, id = machine->id] {
        // The confirmation closes on either button; the deletion goes on after it.
        showDeleteConfirmation_ = false;
        deleteSheet_->sync();
        startScreenTask(
            deleteThenClearSelection(QPointer<AppState>(&state_), QPointer<ContainerMachineView>(this), id));
    });
    return dialog;
}

// A static coroutine with its arguments by value: its frame keeps its own id and guarded pointers,
// with no hidden use of a page that may be deleted during the wait.
QCoro::Task<> ContainerMachineView::deleteThenClearSelection(QPointer<AppState> state,
                                                             QPointer<ContainerMachineView> page, std::string id) {
    co_await state->deleteMachine(id);
    // Whether it succeeded or not; a selection the user changed meanwhile stays.
    if (page && page->selectedMachineID_ == id) {
        page->selectedMachineID_.reset();
        page->sync();
    }
}

} // namespace pallinor
