/*
 * Builds the form for a new machine, checks it while the user types and hands the result to a
 * background create task. An edit stores its error text or settings in a member and calls sync,
 * which shows the messages and decides whether Create is enabled; a change of the loading state
 * leads to sync as well. createMachine repeats that decision, turns the fields into options and
 * starts the task. An empty error string means that the field has no complaint.
 */
#include "app/ui/containers/ContainerMachineCreateView.h"

#include "app/base/UnicodeText.h"
#include "app/container/ContainerBackend.h"
#include "app/model/ResourceFormValidation.h"
#include "app/state/AppState.h"
#include "app/ui/containers/ContainerMachineSettingsView.h"
#include "app/ui/kit/ContainerCreateTask.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/ValuePicker.h"

#include <QCheckBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace pallinor {

namespace {

const char* const cpusMessage = "CPUs must be a whole number";
const char* const downloadsMessage = "Maximum concurrent downloads must be a whole number";

// Reads the state's list afresh on each call; the name check and the snapshot taken before a
// create both rely on that.
std::vector<std::string> machineIDs(const AppState& state) {
    std::vector<std::string> ids;
    for (const MachineRow& row : state.machines()) {
        ids.push_back(row.id);
    }
    return ids;
}

// This is where "left blank" becomes "not set": " 4 " gives "4", while "" and "   " give nullopt,
// so the option is absent and not an empty text.
std::optional<std::string> trimmedOrAbsent(const std::string& text) {
    std::string trimmed = trimmingWhitespaceAndNewlines(text);
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(std::move(trimmed));
}

std::optional<std::string> trimmedOrAbsent(const QLineEdit* field) {
    return trimmedOrAbsent(field->text().toStdString());
}

// The first entry leaves the option to the command line; the others store the text they show.
std::vector<ValuePicker::Entry> choicesAfterDefault(std::initializer_list<const char*> choices) {
    // The default entry stores an empty text, which trimmedOrAbsent later turns into nullopt.
    // Picking "auto" from the list is a different choice: it sends the text "auto".
    std::vector<ValuePicker::Entry> entries{{QStringLiteral("Use CLI default (auto)"), QString()}};
    for (const char* choice : choices) {
        entries.push_back({QString::fromLatin1(choice), QString::fromLatin1(choice)});
    }
    return entries;
}

} // namespace

ContainerMachineCreateView::ContainerMachineCreateView(AppState& state, std::function<void()> close, QWidget* parent)
    : ResourceCreateSheet(QStringLiteral("Create Machine"), parent,
                          {.minimumWidth = minimumWidth, .minimumHeight = minimumHeight})
    , state_(state)
    , close_(std::move(close)) {

    QWidget* note = addGroup(0);
    note->layout()->addWidget(makeHelpText(
        QStringLiteral(
            "Leave optional fields blank to use the CLI defaults. Flags are only passed when you set a value."),
        note, true));

    image_ = addTextFieldGroup(QStringLiteral("Image"), "shippingbox", QStringLiteral("alpine:3.22"));
    name_ = addTextFieldGroup(QStringLiteral("Name"), "textformat", QStringLiteral("Optional machine name"));
    // The note shares the group with the name's error message; sync hides it while there is an
    // error, so the two are not shown together.
    nameNote_ = makeHelpText(QStringLiteral("Optional. If set, this becomes the machine ID."), name_.group);
    name_.group->layout()->addWidget(nameNote_);

    QWidget* management = addGroup(8);
    arch_ = makeTextField(QStringLiteral("Arch override (default: arm64)"), management);
    os_ = makeTextField(QStringLiteral("OS override (default: linux)"), management);
    platform_ = makeTextField(QStringLiteral("Platform override"), management);
    // The order of this list is the order on screen, which is why the heading comes first although
    // the three fields were made before it.
    for (QWidget* item : std::initializer_list<QWidget*>{
             makeHeading(QStringLiteral("Management Options"), "slider.horizontal.3", management), arch_, os_,
             platform_,
             makeHelpText(QStringLiteral("If platform is set, it takes precedence over arch and OS."), management,
                          true)}) {
        management->layout()->addWidget(item);
    }

    QWidget* registry = addGroup(8);
    scheme_ = new ValuePicker(registry);
    scheme_->setEntries(choicesAfterDefault({"auto", "https", "http"}));
    // The empty value selects the default entry, so an untouched picker adds no option.
    scheme_->setValue(QString());
    registry->layout()->addWidget(makeHeading(QStringLiteral("Registry Options"), "globe", registry));
    registry->layout()->addWidget(makeLabeledPicker(QStringLiteral("Scheme"), scheme_, registry));

    QWidget* progress = addGroup(8);
    progress_ = new ValuePicker(progress);
    progress_->setEntries(choicesAfterDefault({"auto", "none", "ansi", "plain", "color"}));
    progress_->setValue(QString());
    progress->layout()->addWidget(makeHeading(QStringLiteral("Progress Options"), "chart.bar", progress));
    progress->layout()->addWidget(makeLabeledPicker(QStringLiteral("Progress"), progress_, progress));

    downloads_ = addTextFieldGroup(QStringLiteral("Image Fetch Options"), "arrow.down.circle",
                                   QStringLiteral("Max concurrent downloads (default: 3)"));

    QWidget* machine = addGroup(8);
    setDefault_ = new QCheckBox(QStringLiteral("Set as default machine"), machine);
    noBoot_ = new QCheckBox(QStringLiteral("Create without booting"), machine);
    machine->layout()->addWidget(makeHeading(QStringLiteral("Machine Options"), "desktopcomputer", machine));
    machine->layout()->addWidget(setDefault_);
    machine->layout()->addWidget(noBoot_);

    QWidget* settings = addGroup(0);
    settingsEditor_ = new ContainerMachineSettingsView(false, settings);
    // The editor starts from the sheet's own settings_, the copy that canCreateMachine and
    // createMachine read. Both sides must begin equal, because later only edits carry values from
    // the editor to settings_.
    settingsEditor_->setSettings(settings_);
    settingsEditor_->setExpanded(false);
    settings->layout()->addWidget(settingsEditor_);

    // Edits by the user only: a fresh sheet shows no message.
    connect(image_.field, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The validator returns a message or nothing; nothing is stored as "", which clears the
        // message of an earlier edit.
        imageError_ = MachineCreateValidation::validateImage(text.toStdString()).value_or("");
        sync();
    });
    connect(name_.field, &QLineEdit::textEdited, this, &ContainerMachineCreateView::validateName);
    connect(downloads_.field, &QLineEdit::textEdited, this, [this](const QString& text) {
        downloadsError_ =
            MachineCreateValidation::validateWholeNumber(text.toStdString(), downloadsMessage).value_or("");
        sync();
    });
    connect(settingsEditor_, &ContainerMachineSettingsView::settingsEdited, this,
            [this](const ContainerMachineSettings& edited) {
                // The edited settings replace the whole copy. No error text is stored for them:
                // canCreateMachine checks the CPUs and memory anew each time.
                settings_ = edited;
                sync();
            });
    connect(createButton(), &QPushButton::clicked, this, &ContainerMachineCreateView::createMachine);
    // Create depends on isLoading too, so without this the button would keep its old state when
    // loading starts or ends with no edit in between.
    observeState(state_, this, {AppStateField::isLoading}, [this] { sync(); });
    // The first pass sets the starting state: the image field is empty, so Create begins disabled,
    // and the name's note is visible because nameError_ is empty.
    sync();
}

// The image text is tested besides imageError_ because that error is filled by edits only: on a
// fresh sheet it is "", yet the blank image must still give false. Name and downloads need no such
// test, as both may stay blank. The validators return a message on failure, hence the negations.
bool ContainerMachineCreateView::canCreateMachine() const {
    return !trimmingWhitespaceAndNewlines(image_.field->text().toStdString()).empty() && imageError_.empty() &&
           nameError_.empty() && !MachineCreateValidation::validateWholeNumber(settings_.cpus, cpusMessage) &&
           !MachineCreateValidation::validateMemory(settings_.memory) && downloadsError_.empty();
}

// The name is compared with the machines listed at the moment of the edit, and the outcome is kept
// until the next edit of the name.
void ContainerMachineCreateView::validateName(const QString& text) {
    nameError_ = MachineCreateValidation::validateName(text.toStdString(), machineIDs(state_)).value_or("");
    sync();
}

void ContainerMachineCreateView::createMachine() {
    // The same condition that enables the button in sync is checked again here, so the options
    // below are built from fields that pass at this moment.
    if (!canCreateMachine() || state_.isLoading()) {
        return;
    }
    // The values are copied out of the widgets into a struct of their own, so the task needs
    // neither the sheet nor its fields while it runs.
    MachineCreateOptions options{
        .image = trimmingWhitespaceAndNewlines(image_.field->text().toStdString()),
        .name = trimmedOrAbsent(name_.field),
        .arch = trimmedOrAbsent(arch_),
        .os = trimmedOrAbsent(os_),
        .platform = trimmedOrAbsent(platform_),
        // The pickers' texts are sent as chosen; only the default entry's empty text is left out.
        .scheme = trimmedOrAbsent(scheme_->value().toStdString()),
        .progress = trimmedOrAbsent(progress_->value().toStdString()),
        .maxConcurrentDownloads = trimmedOrAbsent(downloads_.field),
        .cpus = trimmedOrAbsent(settings_.cpus),
        .memory = trimmedOrAbsent(settings_.memory),
        .homeMount = trimmedOrAbsent(settings_.homeMount),
        .virtualization = settings_.virtualization,
        .kernel = trimmedOrAbsent(settings_.kernel),
        .setDefault = setDefault_->isChecked(),
        .noBoot = noBoot_->isChecked(),
    };
    // The ids are taken before the task starts, so the set holds the machines listed before this
    // create. A set taken afterwards could already contain the new one and would no longer tell it
    // apart.
    const std::vector<std::string> listed = machineIDs(state_);
    const IdentifierSet previousIDs(listed.begin(), listed.end());
    // A separate copy is needed because options is moved into the task's callback below, while the
    // recording callback needs the name as well. It is nullopt when the field was blank.
    const std::optional<std::string> name = options.name;
    runContainerCreateTask(
        state_, [options = std::move(options)](ContainerBackend& backend) { backend.createMachine(options); },
        "Machine Creation Failed",
        [name, previousIDs](AppState& state) {
            // Name and ids are captured by value, since this runs after createMachine has returned
            // and its locals are gone.
            state.recordCreatedMachine(name, previousIDs, ObjectCreatorCommand::container);
        },
        close_);
}

// Brings the messages, the note and the button in line with the stored errors and the loading
// state. It changes no stored value, so it can be called after any change and as often as needed;
// whoever changes an error string must call it.
void ContainerMachineCreateView::sync() {
    image_.message->setMessage(imageError_);
    name_.message->setMessage(nameError_);
    nameNote_->setVisible(nameError_.empty());
    downloads_.message->setMessage(downloadsError_);
    createButton()->setEnabled(canCreateMachine() && !state_.isLoading());
}

} // namespace pallinor
