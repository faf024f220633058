/*
 * A form that gathers a volume's name, driver, labels and driver options and hands them to
 * AppState as one request. Edits of the name and changes of the loading flag or the volume list
 * lead to sync(), which sets the note and the Create button. A click packs the fields with
 * options() and starts the task, which is given the close callback.
 */
#include "app/ui/docker/DockerVolumeCreateView.h"

#include "app/base/UnicodeText.h"
#include "app/state/AppState.h"
#include "app/ui/docker/DockerCreateTask.h"
#include "app/ui/docker/DockerDriverPicker.h"
#include "app/ui/docker/DockerOptionRows.h"
#include "app/ui/kit/SectionBox.h"
#include "app/ui/kit/StateObservation.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace pallinor {

namespace {

// Serves the checks for a blank and for an existing name; options() sends the name as typed.
std::string trimmedName(const QLineEdit* field) {
    return trimmingWhitespaceAndNewlines(field->text().toStdString());
}

} // namespace

DockerVolumeCreateView::DockerVolumeCreateView(AppState& state, std::function<void()> close, QWidget* parent)
    : ResourceCreateSheet(QStringLiteral("Create Docker Volume"), parent, size)
    , state_(state)
    , close_(std::move(close)) {
    setHeading(QStringLiteral("Create Docker Volume"));

    auto* details = new SectionBox(QStringLiteral("Volume Details"));
    name_ = makeTextField(QStringLiteral("Name (required)"), details);
    existsNote_ =
        makeHelpText(QStringLiteral("A Docker volume with this name exists; creating it keeps that volume unchanged."),
                     details, true);
    // The member pointer tells the picker which of the state's plug-in lists to offer, here the
    // one for volumes. It starts on "local", so a driver is chosen even before any list has
    // loaded.
    driver_ = new DockerDriverPicker(
        state_,
        {.plugins = &AppState::dockerVolumePlugins,
         .initialDriver = "local",
         .noSocketHint =
             "Configure a Docker socket location in Preferences to load volume drivers from Docker plugins.",
         .noPluginsHint = "No Docker volume plugins loaded yet. The local driver remains available until plugin data "
                          "is refreshed."},
        details);
    details->addRow(name_);
    details->addRow(existsNote_);
    details->addRow(driver_);

    auto* metadata = new SectionBox(QStringLiteral("Metadata and Driver Options"));
    labels_ = new DockerOptionRows(QStringLiteral("Labels"), QStringLiteral("key=value"), metadata);
    driverOptions_ = new DockerOptionRows(QStringLiteral("Driver options"), QStringLiteral("key=value"), metadata);
    metadata->addRow(labels_);
    metadata->addRow(driverOptions_);

    addGroup(0)->layout()->addWidget(details);
    addGroup(0)->layout()->addWidget(metadata);

    connect(name_, &QLineEdit::textChanged, this, &DockerVolumeCreateView::sync);
    connect(createButton(), &QPushButton::clicked, this, &DockerVolumeCreateView::createVolume);
    // The loading flag decides the button and the volume list decides the note, so both are
    // followed.
    observeState(state_, this, {AppStateField::isLoading, AppStateField::dockerVolumes}, [this] { sync(); });
    sync();
}

bool DockerVolumeCreateView::canCreate() const {
    return !trimmedName(name_).empty();
}

DockerVolumeCreateOptions DockerVolumeCreateView::options() const {
    return {.name = name_->text().toStdString(),
            .driver = driver_->driver(),
            .labels = labels_->sentValues(),
            .driverOptions = driverOptions_->sentValues()};
}

void DockerVolumeCreateView::createVolume() {
    // Tests the same conditions as the button, so a call that does not come from an enabled button
    // starts nothing either.
    if (!canCreate() || state_.isLoading()) {
        return;
    }
    startDockerCreateTask(state_.createDockerVolume(options()), close_);
}

void DockerVolumeCreateView::sync() {
    const std::string name = trimmedName(name_);
    const std::vector<VolumeRow>& volumes = state_.dockerVolumes();
    // The comparison is exact, case included: with a volume "data", typing "data " shows the note
    // and "Data" does not. The note never blocks the button.
    existsNote_->setVisible(!name.empty() && std::any_of(volumes.begin(), volumes.end(),
                                                         [&](const VolumeRow& volume) { return volume.name == name; }));
    createButton()->setEnabled(canCreate() && !state_.isLoading());
}

} // namespace pallinor
