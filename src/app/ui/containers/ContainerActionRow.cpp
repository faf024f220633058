/*
 * Builds ten buttons once and then only shows, hides and enables them as the state changes. Every
 * observed change runs sync(), which picks the set by the size of the selection and derives the
 * enable rules from the state, so no button keeps a condition of its own. Clicks read the
 * selection again at that moment and pass the work to the state, whose changes come back through
 * the same observation.
 */
#include "app/ui/containers/ContainerActionRow.h"

#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/DestructiveButton.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace pallinor {

ContainerActionRow::ContainerActionRow(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    // The layout must be installed on the widget before the first addButton call, which reaches it
    // through layout().
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    setMinimumHeight(minimumRowHeight);

    run_ = addButton("Run", "play.fill");
    stop_ = addButton("Stop", "pause.fill");
    inspect_ = addButton("Inspect", "info.circle");
    browseFiles_ = addButton("Browse Files", "folder");
    export_ = addButton("Export", "square.and.arrow.up");
    delete_ = addButton("Delete", "trash");
    runSelected_ = addButton("Run Selected", "play.fill");
    stopSelected_ = addButton("Stop Selected", "pause.fill");
    deleteSelected_ = addButton("Delete", "trash");
    prune_ = addButton("Prune Stopped", "trash");
    // The stretch follows the row's own buttons, so they stay at the leading edge, and whatever
    // addTrailingButton appends lands beyond it.
    layout->addStretch(1);

    setAccessibilityIdentifier(inspect_, "containers.inspect");
    setAccessibilityIdentifier(export_, "containers.export");
    setAccessibilityIdentifier(delete_, "containers.delete");
    browseFiles_->setToolTip("Requires a running container");
    for (QPushButton* button : {delete_, deleteSelected_, prune_}) {
        styleAsDestructive(button);
    }

    // Run and Stop share one handler that passes the row on; sync() enables Run only for a stopped
    // row and Stop only for a running one.
    connect(run_, &QPushButton::clicked, this, [this] { pressPrimary(); });
    connect(stop_, &QPushButton::clicked, this, [this] { pressPrimary(); });
    connect(inspect_, &QPushButton::clicked, this, [this] {
        if (const auto id = selectedContainerID()) {
            startScreenTask(state_.inspectContainer(*id));
        }
    });
    connect(browseFiles_, &QPushButton::clicked, this, [this] {
        if (const auto id = selectedContainerID()) {
            // The id is stored before the flag is raised, so whatever reacts to the flag finds the
            // right container already set.
            state_.setFileBrowserContainerID(*id);
            state_.setShowFileBrowser(true);
        }
    });
    connect(export_, &QPushButton::clicked, this, [this] {
        if (const auto id = selectedContainerID()) {
            startScreenTask(state_.exportContainer(*id));
        }
    });
    // Both delete buttons only raise the confirmation flag; nothing is removed from here.
    for (QPushButton* button : {delete_, deleteSelected_}) {
        connect(button, &QPushButton::clicked, this, [this] { state_.setShowDeleteConfirmation(true); });
    }
    connect(runSelected_, &QPushButton::clicked, this, [this] { startScreenTask(state_.startSelectedContainers()); });
    connect(stopSelected_, &QPushButton::clicked, this, [this] { startScreenTask(state_.stopSelectedContainers()); });
    connect(prune_, &QPushButton::clicked, this, [this] { emit pruneRequested(); });

    // The two container lists are observed as well as the selection, because a container that
    // starts or stops changes the enable rules while the selected id stays the same.
    observeState(state, this,
                 {AppStateField::selectedContainerIDs, AppStateField::containers, AppStateField::dockerContainers,
                  AppStateField::busyContainerIDs, AppStateField::isBatchActionRunning},
                 [this] { sync(); });
    sync();
}

void ContainerActionRow::addTrailingButton(QPushButton* button) {
    layout()->addWidget(button);
}

QPushButton* ContainerActionRow::addButton(const char* title, const char* symbol) {
    auto* button = new QPushButton(QString::fromUtf8(title), this);
    setSymbol(button, symbol);
    layout()->addWidget(button);
    return button;
}

// Gives nothing for an empty selection and for several ids alike, so callers need a single test
// before acting on one container.
std::optional<std::string> ContainerActionRow::selectedContainerID() const {
    const IdentifierSet& ids = state_.selectedContainerIDs();
    if (ids.size() != 1) {
        return std::nullopt;
    }
    return *ids.begin();
}

// The first row of both lists with the one selected id: the container runtime's row when both runtimes list it.
std::optional<ContainerRow> ContainerActionRow::selectedContainer() const {
    const auto id = selectedContainerID();
    const ContainerRow* row = id ? state_.listedContainer(*id) : nullptr;
    return row != nullptr ? std::optional<ContainerRow>(*row) : std::nullopt;
}

void ContainerActionRow::pressPrimary() {
    // The row is looked up at the press; if the lists no longer hold the id, nothing starts.
    if (const auto row = selectedContainer()) {
        startScreenTask(state_.performPrimaryAction(*row));
    }
}

void ContainerActionRow::sync() {
    const std::size_t count = state_.selectedContainerIDs().size();
    const bool batchRunning = state_.isBatchActionRunning();
    // The three tests on count exclude one another: 0 shows only Prune Stopped, 1 shows the first
    // six buttons, and 3 shows the batch buttons.
    for (QPushButton* button : {run_, stop_, inspect_, browseFiles_, export_, delete_}) {
        button->setVisible(count == 1);
    }
    for (QPushButton* button : {runSelected_, stopSelected_, deleteSelected_}) {
        button->setVisible(count > 1);
    }
    prune_->setVisible(count == 0);

    const auto id = selectedContainerID();
    const auto row = selectedContainer();
    // Without a single selection the empty id is asked about; the answer does not matter to Run
    // and Stop, since row is then empty and disables both.
    const bool busy = state_.containerIsBusy(id.value_or(""));
    // False also when the id is in neither list, so Browse Files is off then, whereas Inspect
    // needs only the id.
    const bool running = row && row->isRunning();
    run_->setEnabled(row && row->isStopped() && !busy);
    stop_->setEnabled(running && !busy);
    inspect_->setEnabled(id.has_value());
    browseFiles_->setEnabled(running);
    export_->setEnabled(!running && !busy);
    export_->setToolTip(running ? "can only export stopped container" : "export to tar file");
    delete_->setEnabled(count > 0 && !batchRunning);

    runSelected_->setEnabled(state_.canBatchStart());
    stopSelected_->setEnabled(state_.canBatchStop());
    deleteSelected_->setEnabled(count > 0 && !batchRunning);
    prune_->setEnabled(!batchRunning);
}

} // namespace pallinor
