/*
 * Builds the form for a new container volume, with a name, labels and two optional parts, size and
 * driver option, that each open with a checkbox. Edits of the name and size store an error string,
 * empty when the text is fine; these edits, the checkboxes and changes of the state all end in
 * sync(), which redraws the sheet from the stored errors and the boxes. A click on Create tests
 * the conditions again, copies the fields into local values and starts the create task.
 */
#include "app/ui/containernetworks/ContainerVolumeNewView.h"

#include "app/base/UnicodeText.h"
#include "app/model/ResourceFormValidation.h"
#include "app/state/AppState.h"
#include "app/ui/containernetworks/LabelsDictionary.h"
#include "app/ui/kit/ContainerCreateTask.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ListEditor.h"
#include "app/ui/kit/StateObservation.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace pallinor {

namespace {

std::vector<std::string> volumeNames(const AppState& state) {
    std::vector<std::string> names;
    for (const VolumeRow& row : state.volumes()) {
        names.push_back(row.name);
    }
    return names;
}

// The trimmed text of a ticked box's field, when it holds more than blanks.
std::optional<std::string> tickedValue(const QCheckBox* box, const QLineEdit* field) {
    // Both conditions must hold: "1G" under an unticked box gives nullopt, and so does a ticked
    // box over blanks, while " 1G " under a ticked box gives "1G".
    std::string text = trimmingBlanks(field->text().toStdString());
    if (!box->isChecked() || text.empty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

ContainerVolumeNewView::ContainerVolumeNewView(AppState& state, std::function<void()> close, QWidget* parent)
    : ResourceCreateSheet(QStringLiteral("Create Volume"), parent)
    , state_(state)
    , close_(std::move(close))
    , name_(addTextFieldGroup(QStringLiteral("Name"), "textformat", QStringLiteral("Volume name"))) {
    // The call also sets sizeEnabled_ through its reference parameter, so it must come before the
    // connections and the first sync(), which use that pointer.
    sizeFields_ = addOptionalGroup(QStringLiteral("Size"), sizeEnabled_);
    size_ = makeTextField(QStringLiteral("e.g., 100M, 1G, 2T"), sizeFields_);
    sizeMessage_ = new InlineErrorLabel(sizeFields_);
    sizeFields_->layout()->addWidget(size_);
    sizeFields_->layout()->addWidget(sizeMessage_);
    sizeFields_->layout()->addWidget(
        makeHelpText(QStringLiteral("Optional: size in bytes or with suffix (K, M, G, T, P)"), sizeFields_));
    driverOptFields_ = addOptionalGroup(QStringLiteral("Driver Option"), driverOptEnabled_);
    driverOpt_ = makeTextField(QStringLiteral("e.g., key=value"), driverOptFields_);
    driverOptFields_->layout()->addWidget(driverOpt_);
    driverOptFields_->layout()->addWidget(
        makeHelpText(QStringLiteral("Optional: driver specific option"), driverOptFields_));
    labels_ = addLabelsGroup(QStringLiteral("Optional: metadata labels"));

    // Edits by the user only: a fresh sheet shows no message, and a checkbox runs no check.
    connect(name_.field, &QLineEdit::textEdited, this, &ContainerVolumeNewView::validateName);
    connect(size_, &QLineEdit::textEdited, this, [this](const QString& text) {
        sizeError_ = VolumeCreateValidation::validateSize(text.toStdString()).value_or("");
        sync();
    });
    // Ticking a box changes its caption and whether its fields are visible, and both are set only
    // in sync().
    connect(sizeEnabled_, &QCheckBox::toggled, this, &ContainerVolumeNewView::sync);
    connect(driverOptEnabled_, &QCheckBox::toggled, this, &ContainerVolumeNewView::sync);
    connect(createButton(), &QPushButton::clicked, this, &ContainerVolumeNewView::createVolume);
    // Another volume may take the typed name while the sheet is open, so a change of the list must
    // decide anew whether Create is enabled.
    observeState(state_, this, {AppStateField::volumes, AppStateField::isLoading}, [this] { sync(); });
    sync();
}

// Adds a group holding a checkbox above a container for its fields. The container is returned so
// that sync() can hide the fields as one while the box stays visible; the box itself goes out
// through checkBox.
QWidget* ContainerVolumeNewView::addOptionalGroup(const QString& title, QCheckBox*& checkBox) {
    QWidget* group = addGroup(8);
    checkBox = new QCheckBox(group);
    // The bare title is kept as a property because sync() rewrites the caption each time. Building
    // on the caption itself would pile up suffixes, as in "Size (optional) (enabled)".
    checkBox->setProperty("optionTitle", title);
    group->layout()->addWidget(checkBox);
    auto* fields = new QWidget(group);
    auto* layout = new QVBoxLayout(fields);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    group->layout()->addWidget(fields);
    return fields;
}

// The name is looked up in the list as it is now, since nameError_ only reflects the list at the
// last edit of the name. With "data" listed, " data " trims to "data" and is refused.
bool ContainerVolumeNewView::canCreateVolume() const {
    const std::string name = trimmingBlanks(name_.field->text().toStdString());
    const std::vector<std::string> names = volumeNames(state_);
    return !name.empty() && nameError_.empty() && sizeError_.empty() &&
           std::find(names.begin(), names.end(), name) == names.end();
}

void ContainerVolumeNewView::validateName(const QString& text) {
    nameError_ = VolumeCreateValidation::validateName(text.toStdString(), volumeNames(state_)).value_or("");
    sync();
}

void ContainerVolumeNewView::createVolume() {
    // The same test that enables the button is made again at the click, so no task starts for a
    // name that is taken or while the state is loading.
    if (!canCreateVolume() || state_.isLoading()) {
        return;
    }
    const std::string name = trimmingBlanks(name_.field->text().toStdString());
    const std::optional<std::string> size = tickedValue(sizeEnabled_, size_);
    const std::optional<std::string> driverOpt = tickedValue(driverOptEnabled_, driverOpt_);
    const ContainerBackend::Labels labels = labelsDictionary(labels_->values());
    // The backend call works on copies of the locals and not on the sheet's widgets. driverOpt
    // comes before size, and both are optional strings, so the compiler would not notice an
    // exchange.
    runContainerCreateTask(
        state_, [=](ContainerBackend& backend) { backend.createVolume(name, labels, driverOpt, size); },
        "Volume Creation Failed",
        [name](AppState& state) { state.recordCreatedVolume(name, ObjectCreatorCommand::container); }, close_);
}

void ContainerVolumeNewView::sync() {
    for (QCheckBox* box : {sizeEnabled_, driverOptEnabled_}) {
        // An unticked size box reads "Size (optional)" and a ticked one "Size (enabled)".
        box->setText(box->property("optionTitle").toString() +
                     (box->isChecked() ? QStringLiteral(" (enabled)") : QStringLiteral(" (optional)")));
    }
    // Hiding the fields does not clear them: text typed before a box is unticked is back when it
    // is ticked again, and tickedValue() leaves it out meanwhile.
    sizeFields_->setVisible(sizeEnabled_->isChecked());
    driverOptFields_->setVisible(driverOptEnabled_->isChecked());
    name_.message->setMessage(nameError_);
    sizeMessage_->setMessage(sizeError_);
    createButton()->setEnabled(canCreateVolume() && !state_.isLoading());
}

} // namespace pallinor
