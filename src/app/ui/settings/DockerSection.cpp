/*
 * Shows Docker's preferences in one section: the executable, its version and the daemon's socket.
 * Clicks go to AppState, by plain calls for the toggle and the runtime detection, and as screen
 * tasks for the file chooser and the socket detection. Changes of the observed fields come back
 * through sync, which sets all the controls and decides which rows are visible.
 */
#include "app/ui/settings/DockerSection.h"

#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/settings/ExecutablePicker.h"
#include "app/ui/settings/PreferenceRows.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace pallinor {

namespace {

constexpr int socketGroupSpacing = 12;

} // namespace

DockerSection::DockerSection(AppState& state, QWidget* parent)
    : SectionBox(QStringLiteral("Docker"), parent)
    , state_(state)
    , enabled_(toggle(QStringLiteral("Docker Enabled"), "preferences.dockerEnabled", this))
    , runtimeLocation_(new PreferenceStatusRow(QStringLiteral("Runtime Location:"), this))
    , version_(new PreferenceValueRow(QStringLiteral("Version:"), this))
    , socketLocation_(new PreferenceStatusRow(QStringLiteral("Socket Path:"), this)) {
    auto* detectRuntime = symbolButton(QStringLiteral("Auto-detect"), "magnifyingglass", this);
    auto* browse = symbolButton(QStringLiteral("Browse"), "folder", this);
    QWidget* runtimeButtons = leadingRow({detectRuntime, browse});
    auto* detectSocket = symbolButton(QStringLiteral("Auto-detect"), "magnifyingglass", this);

    // One widget holds the socket's location, button and note, so they are hidden as one row and
    // keep their own spacing of 12 between them.
    auto* socketGroup = new QWidget(this);
    auto* socketLayout = new QVBoxLayout(socketGroup);
    socketLayout->setContentsMargins(0, 0, 0, 0);
    socketLayout->setSpacing(socketGroupSpacing);
    socketLayout->addWidget(socketLocation_);
    socketLayout->addWidget(leadingRow({detectSocket}));
    socketLayout->addWidget(captionNote(QStringLiteral("The socket location is automatically detected from "
                                                       "<code>docker context inspect</code>. This enables direct "
                                                       "communication with the Docker daemon."),
                                        socketGroup, Qt::RichText));

    addRow(enabled_);
    // These rows follow the enable toggle. version_ is among them, but sync puts a further
    // condition on it.
    enabledRows_ = {runtimeLocation_, version_, runtimeButtons, socketGroup};
    for (QWidget* row : enabledRows_) {
        addRow(row);
    }

    connect(enabled_, &QCheckBox::clicked, this, [this](bool on) { state_.setDockerNavigationEnabled(on); });
    connect(detectRuntime, &QPushButton::clicked, this, [this] {
        // An empty result leaves the saved location untouched; a found path is saved at once,
        // without asking the user.
        if (const std::optional<std::string> path = state_.detectDockerRuntime()) {
            state_.saveDockerRuntimeLocation(*path);
        }
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        startScreenTask(
            browseAndSave(state_,
                          {"Select Docker Runtime", "Choose the docker executable (e.g., /usr/local/bin/docker).",
                           state_.dockerRuntimeLocation()},
                          [](AppState& owner, const std::string& path) { owner.saveDockerRuntimeLocation(path); }));
    });
    // Unlike the runtime detection, which returns its result directly, this one is a task. The
    // section takes no result from it and learns of a new socket through the observed
    // dockerSocketLocation.
    connect(detectSocket, &QPushButton::clicked, this, [this] { startScreenTask(state_.autodetectDockerSocket()); });

    observeState(state, this,
                 {AppStateField::dockerEnabled, AppStateField::dockerRuntimeLocation, AppStateField::dockerVersion,
                  AppStateField::dockerSocketLocation},
                 [this] { sync(); });
    sync();
}

void DockerSection::sync() {
    const bool enabled = state_.dockerEnabled();
    {
        // Holds back the toggled signal while the box takes over the state's value, so a refresh
        // does not look like a change to listeners.
        const QSignalBlocker blocker(enabled_);
        enabled_->setChecked(enabled);
    }
    for (QWidget* row : enabledRows_) {
        row->setVisible(enabled);
    }
    // Must come after the loop, which has just shown version_ along with the other rows. With
    // Docker enabled and no version known, the loop shows the row and this line hides it again; in
    // the other order an empty version would stay on screen.
    version_->setVisible(enabled && state_.dockerVersion().has_value());
    // A missing version becomes an empty text, so no old value is left in the hidden row.
    version_->setValue(QString::fromStdString(state_.dockerVersion().value_or("")));
    runtimeLocation_->showLocation(state_.dockerRuntimeLocation(), 1);
    socketLocation_->showLocation(state_.dockerSocketLocation(), 2);
}

} // namespace pallinor
