/*
 * Shows the docker run options as a form and starts a container from them. makeSections() builds
 * one row per entry of the option table, bound by reference to members of options_, so an edit
 * changes the options directly and then triggers sync(). sync() checks the options, feeds pickers
 * and rows, and sets Run's state by the same test that runContainer() repeats before it starts.
 * The coroutines can outlast the widget, so after a wait they use the state through a local
 * reference and reach the form only through a QPointer that is still set.
 */
#include "app/ui/dockerrun/DockerRunView.h"

#include "app/base/UnicodeText.h"
#include "app/docker/DockerContainerCreateBody.h"
#include "app/docker/DockerRunOptionTable.h"
#include "app/docker/DockerRunValidation.h"
#include "app/log/Logger.h"
#include "app/state/AppState.h"
#include "app/state/FailureDescription.h"
#include "app/state/PathChoicePrompt.h"
#include "app/ui/aws/AWSCredentialsRule.h"
#include "app/ui/aws/AWSLaunchOptionsView.h"
#include "app/ui/dockerrun/DockerRunOptionRows.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SectionBox.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/runforms/ImageSelection.h"
#include "app/ui/runforms/RunFormFrame.h"
#include "app/ui/runforms/SavedEnvironmentLine.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

namespace pallinor {

namespace {

constexpr int stackSpacing = 16;
constexpr int sectionsBottomInset = 8;

// The three checkboxes the form names for accessibility.
const std::map<std::string_view, const char*> toggleIdentifiers{{"--ip", "dockerRun.toggle.ip"},
                                                                {"--mac-address", "dockerRun.toggle.macAddress"},
                                                                {"--cpus", "dockerRun.toggle.cpus"}};

struct FileChooserText {
    const char* title;
    const char* message;
};

// Keyed by flag. makeSections() looks the text up with at(), so a list option with the file editor
// needs an entry here, or building the form throws std::out_of_range.
const std::map<std::string_view, FileChooserText> fileChoosers{
    {"--label-file", {"Select Label File", "Choose the file to pass to docker run --label-file."}},
    {"--env-file", {"Select Environment File", "Choose the file to pass to docker run --env-file."}}};

// Turns a flag into its table index by pointer distance, which requires dockerRunOption() to
// return a reference into the table's own array. The entry two places after the first gives 2.
std::size_t positionOf(std::string_view flag) {
    return static_cast<std::size_t>(&dockerRunOption(flag) - dockerRunOptionTable().data());
}

} // namespace

DockerRunView::DockerRunView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , hint_(new QLabel(QStringLiteral("Select an image to enable Run Container."), this))
    , run_(new RunButton(this)) {
    layOutRunForm(*this, makeSections(), hint_, run_, Qt::ScrollBarAlwaysOn);
    setAccessibilityIdentifier(run_, "dockerRun.runButton");
    connect(run_, &QPushButton::clicked, this, [this] { startScreenTask(runContainer()); });

    // sync() uses the rows, pickers and labels without null checks, so both subscriptions are made
    // after makeSections() has created them.
    observeState(state_, this,
                 {AppStateField::isBatchActionRunning, AppStateField::environments, AppStateField::dockerNetworks,
                  AppStateField::dockerVolumes, AppStateField::dockerPlugins, AppStateField::awsCredentialProxyEnabled},
                 [this] { sync(); });
    // Only the fact that an image is selected is kept here; runContainer() reads the image itself
    // from the state when Run is pressed.
    followImageSelection(state_, this, [this](bool selected) {
        imageSelected_ = selected;
        sync();
    });
}

QWidget* DockerRunView::makeSections() {
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* options = new QVBoxLayout;
    options->setSpacing(stackSpacing);
    options->setContentsMargins(0, 0, 0, sectionsBottomInset);
    std::map<DockerRunSection, SectionBox*> sections;
    // Makes a section's box the first time it is asked for, so the option boxes follow the order
    // in which the table first names their sections. box is a reference into the map, so assigning
    // it also records the new box for later options.
    const auto sectionOf = [&](DockerRunSection section) {
        SectionBox*& box = sections[section];
        if (box == nullptr) {
            box = new SectionBox(QString::fromUtf8(dockerRunSectionTitle(section)), content);
            if (section == DockerRunSection::name) {
                stack->addWidget(box);
            } else {
                options->addWidget(box);
            }
        }
        return box;
    };
    // Asked for ahead of the loop so that the name box lands above the user and process box,
    // wherever the table lists its options.
    sectionOf(DockerRunSection::name);

    auto* userProcess = new SectionBox(QStringLiteral("User / Process Options"), content);
    stack->addWidget(userProcess);
    stack->addLayout(options);
    stack->addStretch(1);
    aws_ = new AWSLaunchOptionsView(state_, awsChoice_, userProcess);
    userProcess->addRow(aws_);
    awsError_ = new InlineErrorLabel(userProcess);
    setAccessibilityIdentifier(awsError_, "dockerRun.awsError");
    userProcess->addRow(awsError_);
    connect(aws_, &AWSLaunchOptionsView::choiceEdited, this, &DockerRunView::sync);
    environment_ = new SavedEnvironmentLine(userProcess);
    userProcess->addRow(environment_);
    // Only the id is kept. runOptions() looks up the variables when they are needed, so changes to
    // the saved environment are picked up.
    connect(environment_, &SavedEnvironmentLine::chosen, this, [this](std::optional<UUID> id) {
        environmentID_ = id;
        sync();
    });

    for (const DockerRunOptionSpec& option : dockerRunOptionTable()) {
        SectionBox* section = sectionOf(option.section);
        const auto identifier = toggleIdentifiers.find(option.flag);
        const OptionRowText text{option.flag, option.help, option.placeholder,
                                 identifier == toggleIdentifiers.end() ? "" : identifier->second};
        // The table holds pointers to members, and applying them to options_ gives the references
        // that the rows keep. options_ must therefore stay in place for as long as the rows exist.
        bool& enabled = options_.*option.enabled;
        OptionRow* row = nullptr;
        // The tests go from special to general: a single option with a picker must be caught
        // before the plain single case. What remains is a list, edited by picker, by file or as
        // free text.
        if (option.kind == DockerRunOptionKind::flag) {
            row = new FlagOptionRow(enabled, text, section);
        } else if (option.kind == DockerRunOptionKind::single && option.editor == DockerRunOptionEditor::picker) {
            // The two single pickers are told apart by the field they edit: networkValue sets
            // network_, and any other field is taken for the volume driver. A further single
            // picker in the table would need its own case here.
            auto* picker = new SingleValuePickerOptionRow(enabled, options_.*option.value, text, section);
            (option.value == &DockerRunOptions::networkValue ? network_ : volumeDriver_) = picker;
            row = picker;
        } else if (option.kind == DockerRunOptionKind::single) {
            auto* single = new SingleValueOptionRow(enabled, options_.*option.value, text, section);
            if (option.value == &DockerRunOptions::macAddressValue) {
                single->setNormalizer(DockerRunValidation::normalizedMACAddress);
            }
            row = single;
        } else if (option.editor == DockerRunOptionEditor::picker) {
            row = volumes_ = new MultiValuePickerOptionRow(enabled, options_.*option.values, text, section);
        } else if (option.editor == DockerRunOptionEditor::file) {
            auto* files = new MultiValueFileOptionRow(enabled, options_.*option.values, text, section);
            const FileChooserText chooser = fileChoosers.at(option.flag);
            // The list is passed on as a pointer to member rather than a reference, so
            // chooseFile() can look it up again once it knows that the form still exists.
            connect(files, &MultiValueFileOptionRow::chooseFileRequested, this,
                    [this, values = option.values, chooser](int position) {
                        startScreenTask(chooseFile(values, position, chooser.title, chooser.message));
                    });
            row = files;
        } else {
            row = new MultiValueOptionRow(enabled, options_.*option.values, text, section);
        }
        section->addRow(row);
        // rows_ grows in step with the table, one row per entry. row(), sync() and chooseFile()
        // depend on this when they use table positions as indexes.
        rows_.push_back(row);
        connect(row, &OptionRow::edited, this, &DockerRunView::sync);
    }
    return content;
}

DockerRunOptions DockerRunView::runOptions() const {
    DockerRunOptions options = options_;
    // Cleared first, so that with no environment chosen, or with one that is no longer in the
    // saved list, the run gets no saved variables.
    options.selectedEnvironmentVariables.clear();
    if (environmentID_) {
        const std::vector<Environment>& saved = state_.environments();
        const auto found = std::find_if(saved.begin(), saved.end(), [&](const Environment& environment) {
            return environment.id == *environmentID_;
        });
        if (found != saved.end()) {
            options.selectedEnvironmentVariables = found->variables;
        }
    }
    return options;
}

bool DockerRunView::hasValidationErrors() const {
    return check_.blocksRun || awsBlocks_;
}

std::vector<std::string> DockerRunView::networkNames() const {
    std::vector<std::string> names;
    for (const NetworkRow& network : state_.dockerNetworks()) {
        names.push_back(network.name);
    }
    return names;
}

std::vector<std::string> DockerRunView::volumeNames() const {
    std::vector<std::string> names;
    for (const VolumeRow& volume : state_.dockerVolumes()) {
        names.push_back(volume.name);
    }
    return names;
}

std::vector<std::string> DockerRunView::volumeDrivers() const {
    std::vector<std::string> plugins = state_.dockerVolumePlugins();
    // The local driver is built into Docker, so it is offered when the state lists no volume
    // plug-ins.
    if (plugins.empty()) {
        plugins = {"local"};
    }
    return plugins;
}

// Takes the value in use beside the listed names, the same two inputs that sync() gives to
// networkChoices_.
std::vector<std::string> DockerRunView::availableDockerNetworkNames() const {
    return DockerRunValidation::availableOptions({options_.networkValue}, networkNames());
}

std::vector<std::string> DockerRunView::availableDockerVolumeNames() const {
    return DockerRunValidation::availableOptions(options_.volumeValues, volumeNames());
}

std::vector<std::string> DockerRunView::availableDockerVolumeDrivers() const {
    return DockerRunValidation::availableOptions({options_.volumeDriverValue}, volumeDrivers());
}

DockerSocket::PullPolicy DockerRunView::pullPolicy(const DockerRunOptions& options) {
    if (!options.pullEnabled) {
        return DockerSocket::PullPolicy::missing;
    }
    // Surrounding spaces and line breaks are dropped before the lookup, so always followed by a
    // space still means always. Text that is no known policy falls back to missing.
    return DockerSocket::pullPolicyFromRawValue(trimmingWhitespaceAndNewlines(options.pullValue))
        .value_or(DockerSocket::PullPolicy::missing);
}

OptionRow* DockerRunView::row(std::string_view flag) const {
    return rows_.at(positionOf(flag));
}

ValuePicker* DockerRunView::environmentPicker() const {
    return environment_->picker();
}

// Shared by sync(), for the button, and runContainer(), for the call itself, so a call that does
// not come from an enabled button is held to the same rule. The validation part rests on check_
// and awsBlocks_ as the last sync() left them.
bool DockerRunView::runBlocked() const {
    return !imageSelected_ || state_.isBatchActionRunning() || preparing_ || hasValidationErrors();
}

void DockerRunView::sync() {
    // The check and the AWS error come first, because the rows and runBlocked() further down read
    // their results.
    check_ = checkDockerRun(options_);
    const std::optional<std::string> awsError = awsCredentialsError(awsChoice_, state_.awsCredentialProxyEnabled());
    awsError_->setMessage(awsError);
    awsBlocks_ = awsError.has_value();
    // The pickers get their names before the rows are synced. The volume row hands its stored
    // names to its entry fields only in its own sync(), so the opposite order would leave them one
    // sync behind.
    if (networkChoices_.update({options_.networkValue}, networkNames())) {
        network_->setChoices(networkChoices_.choices());
    }
    if (volumeDriverChoices_.update({options_.volumeDriverValue}, volumeDrivers())) {
        volumeDriver_->setChoices(volumeDriverChoices_.choices());
    }
    if (volumeChoices_.update(options_.volumeValues, volumeNames())) {
        volumes_->setChoices(volumeChoices_.choices());
    }
    // Each row takes the messages at its own index, so check_.messages must hold one list per
    // option, in table order.
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        rows_[index]->sync(check_.messages[index]);
    }
    environment_->showChoices(state_.environments(), environmentID_);
    hint_->setVisible(!imageSelected_);
    run_->present(state_.isBatchActionRunning(), !runBlocked());
}

void DockerRunView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A new form comes with each opening of the run panel; one that stays on screen loads once.
    if (!loaded_) {
        // Set before the task starts, so a form hidden and shown again during the load does not
        // start a second one.
        loaded_ = true;
        startScreenTask(loadPickerChoices());
    }
}

QCoro::Task<> DockerRunView::loadPickerChoices() {
    // The state outlives the form, so the loads may finish after it is gone.
    AppState& state = state_;
    // The loads run one after the other. Their results are not read here: the volume, network and
    // plug-in fields are observed in the constructor, so a change to them leads to sync(), which
    // refills the pickers.
    QCoro::Task<> volumes = state.fetchDockerVolumes();
    co_await volumes;
    QCoro::Task<> networks = state.fetchDockerNetworks();
    co_await networks;
    QCoro::Task<> plugins = state.refreshDockerPlugins();
    co_await plugins;
}

// Works in three stages: copy the form's values, wait for the AWS preparation, then hand the
// serialized body to the state. Edits made during the wait do not reach this run, because the
// image, options and body were taken before it.
QCoro::Task<> DockerRunView::runContainer() {
    const std::optional<ImageRow> image = state_.selectedImage();
    if (!image || runBlocked()) {
        co_return;
    }
    // Everything is read before the first await: the form may be gone when the run ends.
    AppState& state = state_;
    QPointer<DockerRunView> self(this);
    const DockerRunOptions options = runOptions();
    Json body = options.makeContainerCreateBody();
    // runBlocked() counts this flag, so the sync() that follows disables Run for the length of the
    // wait.
    preparing_ = true;
    sync();
    // Every way out after this point has to call this, or Run would stay disabled. Once the form
    // is gone it does nothing.
    const auto finishPreparing = [&self] {
        if (self) {
            self->preparing_ = false;
            self->sync();
        }
    };
    std::optional<AWSPreparedLaunch> launch;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<AWSPreparedLaunch>> preparing = state.prepareAWSCredentialProxyLaunch(awsChoice_);
        launch = co_await preparing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Reported through the local reference, so the user sees the failure even if the form was
        // closed during the wait, when state_ could no longer be read.
        state.setActiveError(ErrorPresentation("AWS Credential Proxy Failed", describeFailure(failure)));
        finishPreparing();
        co_return;
    }
    // No launch and no failure means there is nothing to add, and the body stays as the options
    // made it.
    if (launch) {
        applyAWSLaunchArguments(launch->arguments, body);
    }
    // Set after the AWS arguments, so the selected image's name replaces whatever the body may
    // already hold under this key.
    body["Image"] = image->name;
    const std::optional<std::string> bytes = serializeContainerCreateBody(body);
    // The log lines below use this text, made from the result of loggedContainerCreateBody(), and
    // not the bytes that are sent.
    const std::string logged = dumpJson(loggedContainerCreateBody(body));
    if (!bytes) {
        Logger::shared().log("[DockerRunView] Failed to serialize container create body: " + logged);
        // The run that would have taken over the launch does not happen, so its helper has to be
        // stopped here.
        if (launch) {
            state.awsProxyManager().stopHelper(launch->helperID);
        }
        finishPreparing();
        co_return;
    }
    Logger::shared().log("[DockerRunView] Running " + image->name + " with create body: " + logged);
    // Text left in the field of a switched-off option is ignored, here and for the cidfile.
    const std::optional<std::string> name =
        options.nameEnabled ? DockerRunValidation::nonEmpty(options.nameValue) : std::nullopt;
    const std::optional<std::string> cidfile =
        options.cidfileEnabled ? DockerRunValidation::nonEmpty(options.cidfileValue) : std::nullopt;
    // A QCoro task runs at once up to its first suspension, so the state has the run in hand
    // before finishPreparing() is reached. Awaiting first would keep preparing_ set until the run
    // ended. The launch is moved away here and must not be used afterwards.
    QCoro::Task<> running =
        state.runDockerContainer(image->name, name, pullPolicy(options), *bytes, cidfile, std::move(launch));
    // The state's busy flag holds off a second run from here on.
    finishPreparing();
    co_await running;
}

QCoro::Task<> DockerRunView::chooseFile(std::vector<std::string> DockerRunOptions::*values, int position,
                                        std::string title, std::string message) {
    PathChoiceRequest request{std::move(title), std::move(message), PathChoiceRequest::Kind::file};
    const std::vector<std::string>& entries = options_.*values;
    if (position >= 0 && static_cast<std::size_t>(position) < entries.size()) {
        const std::string typed = trimmingWhitespaceAndNewlines(entries[static_cast<std::size_t>(position)]);
        if (!typed.empty()) {
            // The chooser opens where the present entry points: /srv/app/dev.env gives /srv/app,
            // while a bare dev.env gives an empty folder.
            request.startFolder = std::filesystem::path(typed).parent_path().string();
        }
    }
    QPointer<DockerRunView> self(this);
    auto choice = awaitPathChoice(state_.pathChoicePrompt(), std::move(request));
    const std::optional<std::string> chosen = co_await choice;
    // self is tested before any member is touched, since the form may have closed while the
    // chooser was open. A chooser left without a choice changes nothing.
    if (!self || !chosen) {
        co_return;
    }
    std::vector<std::string>& current = options_.*values;
    // Entries may have been removed during the wait, so the position is tested against the list as
    // it is now. If three entries shrank to two, an answer for position 2 is dropped.
    if (position < 0 || static_cast<std::size_t>(position) >= current.size()) {
        co_return;
    }
    current[static_cast<std::size_t>(position)] = *chosen;
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        // Finds the row that edits this list by comparing pointers to members. The cast holds
        // because makeSections() gives list options a row of MultiValueOptionRow or a class
        // derived from it.
        if (dockerRunOptionTable()[index].values == values) {
            static_cast<MultiValueOptionRow*>(rows_[index])->editor()->setValues(current);
        }
    }
    // The path was written to options_ by code rather than typed into a row, so the messages and
    // Run's state are brought up to date explicitly.
    sync();
}

} // namespace pallinor
