/*
 * Builds the run form from a table of row descriptions and keeps it in step with the shared state.
 * Each option row writes its edits directly into options_ and reports them; such a report, like a
 * change in an observed state field, leads to sync(), which checks the whole form again and then
 * refreshes picker choices, rows, hint and Run. rowSpecs settles in which section and order a row
 * appears, while the option table settles its position in rows_ and in the messages.
 * runContainer() copies the same values and hands them to the state.
 */
#include "app/ui/runforms/ContainerRunView.h"

#include "app/state/AppState.h"
#include "app/ui/aws/AWSCredentialsRule.h"
#include "app/ui/aws/AWSLaunchOptionsView.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/RunButton.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SectionBox.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ValuePicker.h"
#include "app/ui/runforms/ImageSelection.h"
#include "app/ui/runforms/OptionRows.h"
#include "app/ui/runforms/RunFormFrame.h"
#include "app/ui/runforms/SavedEnvironmentLine.h"
#include "app/ui/runforms/model/ContainerRunValidation.h"
#include "app/ui/runforms/model/VolumeEntry.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <string_view>

namespace pallinor {

namespace {

constexpr int runStackSpacing = 16;
constexpr int sectionsBottomInset = 8;

// The values are indexes into sectionTitles and into the boxes of makeSections(), so their order
// must match the titles: resources is 2 and selects "Resource Options".
enum class Section { name, userProcess, resources, management };

// One row's text and place. flag links the row to its option through optionIndex(). An empty
// identifier leaves the checkbox without an accessibility identifier, but it must not be null,
// since OptionRow reads its first character. The size of rowSpecs must equal its number of
// entries, because a larger array would end in rows with a null flag.
struct RowSpec {
    const char* flag;
    Section section;
    const char* description;
    const char* placeholder = "";
    const char* identifier = "";
};

const char* const capabilities = "Repeatable Linux capabilities such as CAP_NET_RAW or ALL.";

// The rows in the order the form shows them; each section lists its rows in this order.
constexpr std::array<RowSpec, 39> rowSpecs{{
    {"--name", Section::name, "Use the specified container name.", "web-dev", "containerRun.toggle.name"},
    {"--env", Section::userProcess, "Repeatable environment values such as KEY=value or KEY.", "KEY=value"},
    {"--user", Section::userProcess, "Set the user for the process. Format: name|uid[:gid]", "1000:1000",
     "containerRun.toggle.user"},
    {"--gid", Section::userProcess, "Set the group ID for the process.", "1000"},
    {"--workdir", Section::userProcess, "Set the initial working directory inside the container.", "/workspace"},
    {"--ulimit", Section::userProcess, "Resource limit in the format <type>=<soft>[:<hard>]", "nofile=1024:2048"},
    {"--cpus", Section::resources, "Whole number of CPUs to allocate to the container.", "2",
     "containerRun.toggle.cpus"},
    {"--memory", Section::resources, "Memory with optional K, M, G, T, or P suffix.", "512M",
     "containerRun.toggle.memory"},
    {"--arch", Section::management, "Target image architecture. Default: arm64", "arm64"},
    {"--cap-add", Section::management, capabilities, "CAP_NET_RAW"},
    {"--cap-drop", Section::management, capabilities, "CAP_NET_RAW"},
    {"--cidfile", Section::management, "Write the container ID to the given path.", "/tmp/container.cid"},
    {"--detach", Section::management, "Run the container and detach from the process."},
    {"--dns", Section::management, "Repeatable DNS nameserver IP addresses.", "8.8.8.8"},
    {"--dns-domain", Section::management, "Repeatable default DNS domains.", "example.com"},
    {"--dns-option", Section::management, "Repeatable DNS options.", "ndots:0"},
    {"--dns-search", Section::management, "Repeatable DNS search domains.", "search.example.com"},
    {"--entrypoint", Section::management, "Override the image entrypoint.", "/bin/sh"},
    {"--init", Section::management, "Run an init process inside the container."},
    {"--init-image", Section::management, "Use a custom init image instead of the default.",
     "registry.example.com/init:latest"},
    {"--kernel", Section::management, "Set a custom kernel path.", "/path/to/kernel"},
    {"--kernel-arg", Section::management, "Append a raw boot argument", ""},
    {"--label", Section::management, "Repeatable key=value labels.", "com.example.app=web"},
    {"--mount", Section::management, "Repeatable mounts. Format: type=<>,source=<>,target=<>,readonly",
     "type=bind,source=/tmp,target=/data,readonly"},
    {"--network", Section::management, "Attach to a network with optional MAC address and MTU modifiers.",
     "Select network", "containerRun.toggle.network"},
    {"--no-dns", Section::management, "Do not configure DNS in the container."},
    {"--os", Section::management, "Target image operating system. Default: linux", "linux"},
    {"--platform", Section::management, "Multi-platform image selector. Takes precedence over --os and --arch.",
     "linux/arm64"},
    {"--publish", Section::management,
     "Repeatable port publishes. Format: [host-ip:]host-port:container-port[/protocol]", "127.0.0.1:8080:80/tcp"},
    {"--publish-socket", Section::management, "Repeatable socket publishes. Format: host_path:container_path",
     "/tmp/host.sock:/tmp/container.sock"},
    {"--read-only", Section::management, "Mount the root filesystem as read-only."},
    {"--rm", Section::management, "Remove the container after it stops."},
    {"--rosetta", Section::management, "Enable Rosetta in the container."},
    {"--runtime", Section::management, "Set the runtime handler. Default: container-runtime-linux",
     "container-runtime-linux"},
    {"--ssh", Section::management, "Forward the SSH agent socket to the container."},
    {"--shm-size", Section::management, "Set the size of /dev/shm.", "64M"},
    {"--tmpfs", Section::management, "Repeatable tmpfs mount paths.", "/run"},
    {"--virtualization", Section::management, "Expose virtualization capabilities to the container."},
    {"--volume", Section::management, "Repeatable container volumes, optionally with :/container/path[:ro|rw].",
     "Select volume"},
}};

constexpr std::array<const char*, 4> sectionTitles{"Name for running container", "User / Process Options",
                                                   "Resource Options", "Management Options"};

} // namespace

// Widgets come first and subscriptions second: sync() uses the rows and environment_ without null
// checks, so they must exist before anything can call it.
ContainerRunView::ContainerRunView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , hint_(new QLabel(QStringLiteral("Select an image to enable Run Container."), this))
    , run_(new RunButton(this)) {
    // makeSections() returns a widget without a parent, which is handed over here. hint_ and run_
    // come from the initialiser list, so they exist in whatever order these arguments are
    // evaluated.
    layOutRunForm(*this, makeSections(), hint_, run_, Qt::ScrollBarAsNeeded);
    setAccessibilityIdentifier(run_, "containerRun.runButton");
    connect(run_, &QPushButton::clicked, this, [this] { startScreenTask(runContainer()); });

    // These are the state fields that sync() reads. If it comes to read another, that field
    // belongs here too, or the form keeps showing the old value until something else causes a
    // sync.
    observeState(state_, this,
                 {AppStateField::isImageRunActionRunning, AppStateField::environments, AppStateField::networks,
                  AppStateField::volumes, AppStateField::awsCredentialProxyEnabled},
                 [this] { sync(); });
    // This stays last because the callback runs once before the call returns, which gives the form
    // its first sync().
    followImageSelection(state_, this, [this](bool selected) {
        imageSelected_ = selected;
        sync();
    });
}

QWidget* ContainerRunView::makeSections() {
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setSpacing(runStackSpacing);
    stack->setContentsMargins(0, 0, 0, sectionsBottomInset);
    std::array<SectionBox*, 4> sections{};
    for (std::size_t index = 0; index < sections.size(); ++index) {
        sections[index] = new SectionBox(QString::fromUtf8(sectionTitles[index]), content);
        stack->addWidget(sections[index]);
    }
    stack->addStretch(1);

    SectionBox* userProcess = sections[static_cast<std::size_t>(Section::userProcess)];
    // The block works on awsChoice_ itself, so nothing has to be copied back when choiceEdited
    // arrives; sync() and runContainer() just read the member.
    aws_ = new AWSLaunchOptionsView(state_, awsChoice_, userProcess);
    userProcess->addRow(aws_);
    connect(aws_, &AWSLaunchOptionsView::choiceEdited, this, &ContainerRunView::sync);
    environment_ = new SavedEnvironmentLine(userProcess);
    userProcess->addRow(environment_);
    // The id is stored as it comes, so an empty optional is passed on by runContainer() as no
    // environment.
    connect(environment_, &SavedEnvironmentLine::chosen, this, [this](std::optional<UUID> id) {
        environmentID_ = id;
        sync();
    });

    const auto fields = containerRunOptionFields();
    // One null pointer for each option in the table. sync() calls through every element, so
    // rowSpecs needs a row for each option; one left out would stay null here.
    rows_.assign(fields.size(), nullptr);
    for (const RowSpec& spec : rowSpecs) {
        // The form may list options in another order than the table, so the position is looked up
        // by flag and not counted.
        const std::size_t index = optionIndex(spec.flag);
        const ContainerRunOptionField& field = fields[index];
        SectionBox* section = sections[static_cast<std::size_t>(spec.section)];
        const OptionRowText text{spec.flag, spec.description, spec.placeholder, spec.identifier};
        OptionRow* row = nullptr;
        // The special rows are tested before the general kinds. --volume is recognised by the
        // member its values live in, ahead of the repeatable test, so that it gets volume pickers
        // and not a plain list.
        if (field.kind == ContainerRunOptionField::Kind::network) {
            row = network_ = new NetworkOptionRow(options_, text, section);
        } else if (field.values == &ContainerRunOptions::volumeValues) {
            row = volumes_ = new MultiValueVolumeOptionRow(options_, text, section);
        } else if (field.kind == ContainerRunOptionField::Kind::repeatable) {
            // enabled and values are pointers to members, so the row receives references into
            // options_ and edits it in place. options_ must therefore keep its address while the
            // rows are in use.
            row = new MultiValueOptionRow(options_.*field.enabled, options_.*field.values, text, section);
        } else if (field.kind == ContainerRunOptionField::Kind::single) {
            row = new SingleValueOptionRow(options_.*field.enabled, options_.*field.value, text, section);
        } else {
            row = new FlagOptionRow(options_.*field.enabled, text, section);
        }
        section->addRow(row);
        rows_[index] = row;
        // An edit in one row rechecks all of them, since the messages and the state of Run come
        // out of a single check.
        connect(row, &OptionRow::edited, this, &ContainerRunView::sync);
    }
    return content;
}

std::vector<std::string> ContainerRunView::networkNames() const {
    std::vector<std::string> names;
    for (const NetworkRow& network : state_.networks()) {
        names.push_back(network.name);
    }
    return names;
}

std::vector<std::string> ContainerRunView::volumeNames() const {
    std::vector<std::string> names;
    for (const VolumeRow& volume : state_.volumes()) {
        names.push_back(volume.name);
    }
    return names;
}

// Gives one name per volume entry, in entry order and with duplicates kept. An entry
// "data:/data:ro" contributes "data".
std::vector<std::string> ContainerRunView::volumeNamesInUse() const {
    std::vector<std::string> inUse;
    for (const std::string& entry : options_.volumeValues) {
        inUse.push_back(splitVolume(entry).name);
    }
    return inUse;
}

// Uses the same two lists that sync() gives to networkChoices_. With no network chosen, the first
// list still holds one element, an empty string.
std::vector<std::string> ContainerRunView::availableContainerNetworkNames() const {
    return ContainerRunValidation::availableOptions({options_.networkValue}, networkNames());
}

std::vector<std::string> ContainerRunView::availableContainerVolumeNames() const {
    return ContainerRunValidation::availableOptions(volumeNamesInUse(), volumeNames());
}

// at() throws std::out_of_range for a position beyond the table instead of reading past the end.
OptionRow* ContainerRunView::row(std::string_view flag) const {
    return rows_.at(optionIndex(flag));
}

// Only the running flag is read fresh from the state. imageSelected_ and check_ are as of the last
// callback and the last sync(), so a change to options_ counts here only after a sync().
bool ContainerRunView::runBlocked() const {
    return !imageSelected_ || state_.isImageRunActionRunning() || check_.blocksRun;
}

// The order matters: check_ is renewed first because the rows and runBlocked() read it, and
// choices are set before the rows are synced because the volume row passes them to its fields only
// in its own sync().
void ContainerRunView::sync() {
    // The check learns only whether the AWS choice has an error, not its text.
    check_ =
        checkContainerRun(options_, awsCredentialsError(awsChoice_, state_.awsCredentialProxyEnabled()).has_value());
    // update() tells whether the choices changed. The picker's entries are rebuilt only then, and
    // not after every keystroke.
    if (networkChoices_.update({options_.networkValue}, networkNames())) {
        network_->setChoices(networkChoices_.choices());
    }
    if (volumeChoices_.update(volumeNamesInUse(), volumeNames())) {
        volumes_->setChoices(volumeChoices_.choices());
    }
    // messages and rows_ share the positions of the option table, so one index serves both.
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        rows_[index]->sync(check_.messages[index]);
    }
    environment_->showChoices(state_.environments(), environmentID_);
    // The hint stands for a missing image only; a running action or an invalid option disables Run
    // without it.
    hint_->setVisible(!imageSelected_);
    // While a run is in progress Run is shown as running and is disabled too, because runBlocked()
    // includes that flag.
    run_->present(state_.isImageRunActionRunning(), !runBlocked());
}

ValuePicker* ContainerRunView::environmentPicker() const {
    return environment_->picker();
}

QCoro::Task<> ContainerRunView::runContainer() {
    // Asked again here, since this method is public and can be called without the button.
    if (runBlocked()) {
        co_return;
    }
    // Everything is read before the run starts: the form may be gone when it ends.
    AppState& state = state_;
    // This and the next three values live in the coroutine's own frame, so they stay valid across
    // the await. Nothing after the await touches the form.
    std::vector<std::string> arguments = options_.makeArguments();
    const std::optional<UUID> environment = environmentID_;
    const AWSContainerLaunchOptions aws = awsChoice_;
    const bool detached = options_.detachEnabled;
    co_await state.runSelectedImage(std::move(arguments), environment, aws, detached);
}

} // namespace pallinor
