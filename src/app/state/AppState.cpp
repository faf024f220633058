/*
 * Builds and tears down the application state and computes the values derived from its published
 * properties. Construction loads the saved environments and settings, lays a UI-test fixture over
 * them if one is set, and only then starts following the credential servers. The derived queries
 * are const and work from the current properties: they join the rows of both runtimes, container
 * runtime first, filter them by the selected identifiers and build on one another up to the
 * routing of the detail column. Changes of the inherited fields arrive through two overrides,
 * which pass them on as Qt signals.
 */
#include "app/state/AppState.h"

#include "app/base/UnicodeText.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <utility>

namespace pallinor {

namespace {

// The names under which containers of each runtime reach this machine.
AWSCredentialProxyHostNames credentialProxyHostNames() {
    return {"host.container.internal", "host.docker.internal"};
}

// Queued to the application object, which outlives every state object.
void postToMainThread(std::function<void()> work) {
    // Queued even when the caller is already on the main thread, so the work runs in a later turn
    // of the event loop and never inside the caller.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace

// The initialisers read dependencies_, not the parameter, which has been moved from by then.
// Members are built in the order the header declares them, so awsEnvironment() runs while aws_,
// environmentStore_ and everything declared after them do not exist yet, and it must not touch
// them.
AppState::AppState(AppStateDependencies dependencies, QObject* parent)
    : QObject(parent)
    , dependencies_(std::move(dependencies))
    , uiTestFixture_(dependencies_.uiTestFixture)
    , awsProxyManager_(std::make_shared<AWSCredentialProxyHelperManager>(dependencies_.credentialTokenRoot,
                                                                         credentialProxyHostNames(), postToMainThread))
    , aws_(std::make_shared<AWSOperations>(awsEnvironment()))
    , environmentStore_(dependencies_.environmentKeyStore) {
    bindAWSOperations();
    // The saved environments first, then the settings in the order their effects build on each other.
    loadEnvironments();
    loadAppAppearance();
    loadFirstRunPreviewEnabled();
    loadTerminalPreference();
    loadContainerRuntimeLocation();
    loadContainerBackendMode();
    loadDockerRuntimeLocation();
    loadDockerSocketLocation();
    loadContainerEnabled();
    loadDockerEnabled();
    aws_->loadAWSCredentialProxySettings();
    // Needs the flag loaded above. It comes before the fixture, which opens a page of its own.
    if (firstRunPreviewEnabled()) {
        setSelectedMenu(SidebarItem::firstRunPreview);
    }
    if (uiTestFixture_) {
        applyUITestFixture(*uiTestFixture_);
    }
    // Last, so that the first delivery follows whatever the steps above did.
    bindAWSActiveHelpers();
}

AppState::~AppState() {
    // The jobs on the workers use members of this object (through the operations they were given): all of them
    // are ended first and waited for, before any member goes.
    stop();
    dependencies_.workerPool->waitForDone();
}

void AppState::fieldChanged(AppStateField field) {
    if (field == AppStateField::systemLogsOutput) {
        // Moved on before the signal, so that a handler reading the filtered log already sees the
        // new version. Appends come through textAppended and leave the version alone.
        ++systemLogsTextVersion_;
    }
    emit changed(field);
}

void AppState::textAppended(AppStateField field, std::string_view chunk) {
    if (field == AppStateField::logsOutput) {
        emit logsOutputAppended(chunk);
    } else {
        // Any field other than logsOutput is announced as the system log, so a further appendable
        // field needs its own branch here.
        emit systemLogsOutputAppended(chunk);
    }
}

std::vector<ContainerRow> AppState::allContainers() const {
    std::vector<ContainerRow> rows = containers();
    rows.insert(rows.end(), dockerContainers().begin(), dockerContainers().end());
    return rows;
}

const ContainerRow* AppState::listedContainer(const std::string& id) const {
    // Walks the published lists by address; going through allContainers() would return a pointer
    // into a temporary copy.
    for (const auto* list : {&containers(), &dockerContainers()}) {
        const auto found =
            std::find_if(list->begin(), list->end(), [&id](const ContainerRow& row) { return row.id == id; });
        if (found != list->end()) {
            return &*found;
        }
    }
    return nullptr;
}

std::vector<ImageRow> AppState::allImages() const {
    std::vector<ImageRow> rows = images();
    rows.insert(rows.end(), dockerImages().begin(), dockerImages().end());
    return rows;
}

// The API mode needs no binary, so only the other mode asks for a location.
bool AppState::hasConfiguredContainerRuntime() const {
    return containerEnabled() &&
           (containerBackendMode() == ContainerBackendMode::api || containerRuntimeLocation().has_value());
}

bool AppState::hasConfiguredDockerRuntime() const {
    return dockerEnabled() && dockerRuntimeLocation().has_value();
}

// A location made only of whitespace counts as not set.
bool AppState::hasConfiguredDockerSocket() const {
    return dockerSocketLocation() && !trimmingWhitespaceAndNewlines(*dockerSocketLocation()).empty();
}

bool AppState::isContainerSystemRunning() const {
    return systemStatus() && lowercased(trimmingWhitespaceAndNewlines(systemStatus()->status)) == "running";
}

// The two modes ask different questions: the API mode ignores the system status and relies on the
// navigation restriction, while the other needs a location and a status of "running". An absent
// status counts as not running.
bool AppState::isContainerRuntimeUsable() const {
    if (containerBackendMode() == ContainerBackendMode::api) {
        return containerEnabled() && !containerNavigationRestricted();
    }
    return hasConfiguredContainerRuntime() && isContainerSystemRunning();
}

// Gives an empty list both before the plug-ins are loaded and when the engine names none of this
// type, so callers cannot tell the two apart.
std::vector<std::string> AppState::dockerPluginValues(DockerPluginType type) const {
    if (!dockerPlugins()) {
        return {};
    }
    const auto& values = dockerPlugins()->valuesByType();
    const auto found = values.find(std::string(engineTypeName(type)));
    return found == values.end() ? std::vector<std::string>{} : found->second;
}

std::vector<std::string> AppState::dockerNetworkPlugins() const {
    return dockerPluginValues(DockerPluginType::network);
}

std::vector<std::string> AppState::dockerVolumePlugins() const {
    return dockerPluginValues(DockerPluginType::volume);
}

std::vector<ContainerRow> AppState::selectedContainers() const {
    std::vector<ContainerRow> rows;
    // The loop owns the temporary copy that allContainers() returns, so moving rows out of it
    // leaves the published lists intact. Selected identifiers that are no longer listed add
    // nothing, so the result can be shorter than the selection.
    for (ContainerRow& row : allContainers()) {
        if (selectedContainerIDs().contains(row.id)) {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::optional<std::string> AppState::selectedImageID() const {
    // Two selected images give no single one, just as none do; the check also keeps begin() from
    // being dereferenced on an empty set.
    if (selectedImageIDs().size() != 1) {
        return std::nullopt;
    }
    return *selectedImageIDs().begin();
}

std::vector<ImageRow> AppState::selectedImages() const {
    std::vector<ImageRow> rows;
    for (ImageRow& row : allImages()) {
        if (selectedImageIDs().contains(row.id)) {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

bool AppState::canBatchStart() const {
    if (isBatchActionRunning()) {
        return false;
    }
    const std::vector<ContainerRow> rows = selectedContainers();
    // One matching row is enough: with a stopped and a running container selected, both batch
    // start and batch stop are offered. An empty selection offers neither.
    return std::any_of(rows.begin(), rows.end(), [](const ContainerRow& row) { return row.isStopped(); });
}

bool AppState::canBatchStop() const {
    if (isBatchActionRunning()) {
        return false;
    }
    const std::vector<ContainerRow> rows = selectedContainers();
    return std::any_of(rows.begin(), rows.end(), [](const ContainerRow& row) {
        // Deliberately untrimmed: a padded state is not taken for a running container.
        return lowercased(row.state) == "running";
    });
}

std::optional<ImageRow> AppState::selectedImage() const {
    const std::optional<std::string> id = selectedImageID();
    if (!id) {
        return std::nullopt;
    }
    for (ImageRow& row : allImages()) {
        if (row.id == *id) {
            // The first match wins, so the container runtime's image is preferred when both
            // runtimes list the same identifier.
            return std::move(row);
        }
    }
    return std::nullopt;
}

std::optional<BuildHistoryRecord> AppState::selectedBuildHistory() const {
    if (!selectedBuildHistoryID()) {
        return std::nullopt;
    }
    const auto found = buildHistories().find(*selectedBuildHistoryID());
    // A selected identifier whose record is gone reads as no selection, which also keeps it from
    // opening the detail panel.
    if (found == buildHistories().end()) {
        return std::nullopt;
    }
    return found->second;
}

// The run form needs the open panel, exactly one selected image that is still listed, and a known
// creator. If one is missing, the route falls back to the history: with the panel open, two images
// selected and a history selected, the result is buildHistory without a runtime.
ImageDetailRoute AppState::imageDetailRoute() const {
    const bool historySelected = selectedBuildHistory().has_value();
    if (showImageRunPanel()) {
        const std::optional<ImageRow> image = selectedImage();
        if (image && image->creatorCommand) {
            return {historySelected ? ImageDetailRoute::Kind::buildHistoryAboveRunForm
                                    : ImageDetailRoute::Kind::runForm,
                    image->creatorCommand};
        }
    }
    return {historySelected ? ImageDetailRoute::Kind::buildHistory : ImageDetailRoute::Kind::nothingSelected,
            std::nullopt};
}

bool AppState::detailPanelShouldBeVisible() const {
    const SidebarItem page = selectedMenu().value_or(SidebarItem::containers);
    const bool panelOpen = showLogsPanel() || showCommandPanel();
    switch (page) {
    case SidebarItem::containers:
        return panelOpen;
    case SidebarItem::images:
        // Looks only at the panel flag, not at the image, so the column can be visible while
        // imageDetailRoute() answers nothingSelected.
        return selectedBuildHistory().has_value() || showImageRunPanel();
    case SidebarItem::env:
        return true;
    default:
        // Pages with a single-column layout have no detail column, even while a logs or command
        // panel is open.
        return !usesSingleColumnLayout(page) && panelOpen;
    }
}

} // namespace pallinor
