/*
 * Puts the container runtime's preferences into one section and sends each user action to
 * AppState. The path back is separate: the state's observed fields run sync, which rewrites the
 * toggle, the picker and the location and hides the dependent rows while the runtime is disabled.
 * The controls therefore show what the state holds, not what was last clicked.
 */
#include "app/ui/settings/ContainerRuntimeSection.h"

#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/settings/ExecutablePicker.h"
#include "app/ui/settings/PreferenceRows.h"
#include "app/ui/settings/SegmentedPicker.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace pallinor {

ContainerRuntimeSection::ContainerRuntimeSection(AppState& state, QWidget* parent)
    : SectionBox(QStringLiteral("Container Runtime"), parent)
    , state_(state)
    , enabled_(toggle(QStringLiteral("Container Enabled"), "preferences.containerEnabled", this))
    , backend_(new SegmentedPicker(QStringLiteral("Backend"), {"Use External Binary", "Use API"}, this))
    , location_(new PreferenceStatusRow(QStringLiteral("Location:"), this)) {
    auto* detect = symbolButton(QStringLiteral("Auto-detect"), "magnifyingglass", this);
    auto* browse = symbolButton(QStringLiteral("Browse"), "folder", this);
    QWidget* buttons = leadingRow({detect, browse});
    QWidget* note = captionNote(QStringLiteral("API mode powers Container browsing, inspect, logs, stats, and image "
                                               "metadata. Mutating actions still use the external binary path below."),
                                this);
    addRow(enabled_);
    // The order here is the order on screen, and sync hides and shows the same list. A row left
    // out of it would stay visible while the runtime is disabled.
    enabledRows_ = {backend_, note, location_, buttons};
    for (QWidget* row : enabledRows_) {
        addRow(row);
    }

    connect(enabled_, &QCheckBox::clicked, this, [this](bool on) { state_.setContainerNavigationEnabled(on); });
    // The segment's index is used as a position in allContainerBackendModes, so the two titles
    // given to the picker must stay in that list's order. An index outside the list makes at()
    // throw.
    connect(backend_, &SegmentedPicker::segmentChosen, this,
            [this](int index) { state_.setContainerBackendMode(allContainerBackendModes.at(index)); });
    connect(detect, &QPushButton::clicked, this, [this] {
        // When nothing is detected, the saved location stays as it is.
        if (const std::optional<std::string> path = state_.detectContainerRuntime()) {
            state_.saveContainerRuntimeLocation(*path);
        }
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        // The save function captures nothing and gets the state as an argument, so it holds no
        // pointer to this section if the form closes while the chooser is open.
        startScreenTask(
            browseAndSave(state_,
                          {"Select Container Runtime", "Choose the container executable (e.g., /usr/bin/container).",
                           state_.containerRuntimeLocation()},
                          [](AppState& owner, const std::string& path) { owner.saveContainerRuntimeLocation(path); }));
    });

    observeState(
        state, this,
        {AppStateField::containerEnabled, AppStateField::containerBackendMode, AppStateField::containerRuntimeLocation},
        [this] { sync(); });
    sync();
}

void ContainerRuntimeSection::sync() {
    {
        // Keeps the programmatic change from emitting toggled. The inner scope ends the blocking
        // right after it.
        const QSignalBlocker blocker(enabled_);
        enabled_->setChecked(state_.containerEnabled());
    }
    for (QWidget* row : enabledRows_) {
        row->setVisible(state_.containerEnabled());
    }
    const auto mode =
        std::find(allContainerBackendModes.begin(), allContainerBackendModes.end(), state_.containerBackendMode());
    // The reverse of the segmentChosen handler: the mode's distance from the start of the list is
    // its segment, so the first mode gives 0 and the second gives 1.
    backend_->setSelectedIndex(static_cast<int>(mode - allContainerBackendModes.begin()));
    location_->showLocation(state_.containerRuntimeLocation(), 1);
}

} // namespace pallinor
