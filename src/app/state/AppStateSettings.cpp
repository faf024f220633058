// The settings of AppState: their keys in the user defaults, the loaders run once by the constructor, and the
// savers and setters that the settings window calls.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppState.h"

#include "app/base/UnicodeText.h"
#include "app/container/ContainerCLI.h"
#include "app/docker/DockerCLI.h"
#include "app/state/RuntimeLocations.h"

#include <QPointer>

namespace pallinor {

namespace {

// Moves settings between the user defaults and the in-memory fields of AppStateFields. A loader
// reads one key, replaces a missing or unusable value with a default or a detected path, and sets
// the field without writing the defaults. The savers and setters go the other way: they change the
// field, store or remove the key, and where needed update the navigation marks and start a check
// in the background. Docker's socket loader and its enabled loader each read the field the other
// one sets, so the later of the two decides with both values in place.
const std::string appAppearanceKey = "appAppearance";
const std::string firstRunPreviewEnabledKey = "firstRunPreviewEnabled";
const std::string selectedTerminalBundleIDKey = "selectedTerminalBundleID";
const std::string containerRuntimeLocationKey = "containerRuntimeLocation";
const std::string dockerRuntimeLocationKey = "dockerRuntimeLocation";
const std::string dockerSocketLocationKey = "dockerSocketLocation";
const std::string containerEnabledKey = "containerEnabled";
const std::string dockerEnabledKey = "dockerEnabled";

// Absent only when the key holds nothing at all; a value of another type reads as a Bool the way a settings
// store of the platform does: a number is true unless zero, anything else false.
std::optional<bool> storedBool(const UserDefaults& defaults, const std::string& key) {
    const std::optional<UserDefaults::Value> value = defaults.value(key);
    if (!value) {
        return std::nullopt;
    }
    if (const bool* flag = std::get_if<bool>(&*value)) {
        return *flag;
    }
    if (const std::int64_t* number = std::get_if<std::int64_t>(&*value)) {
        return *number != 0;
    }
    if (const double* number = std::get_if<double>(&*value)) {
        return *number != 0.0;
    }
    // Reached by a value that is neither a bool nor a number. The result is false and not nullopt,
    // so a caller's value_or(true) does not apply: a stored text "true" switches the setting off.
    return false;
}

} // namespace

void AppState::loadAppAppearance() {
    const std::optional<std::string> stored = dependencies_.userDefaults->getString(appAppearanceKey);
    const std::optional<AppAppearance> appearance = stored ? appAppearanceFromRawValue(*stored) : std::nullopt;
    // An absent key and a text that yields no appearance both end here as nullopt, and so as the
    // system appearance.
    setAppAppearance(appearance.value_or(AppAppearance::system));
}

void AppState::loadFirstRunPreviewEnabled() {
    // The qualified call sets only the field. The setter of the same name in AppState would also
    // write the defaults, and a key that was absent would then hold a value after a mere load.
    AppStateFields::setFirstRunPreviewEnabled(
        storedBool(*dependencies_.userDefaults, firstRunPreviewEnabledKey).value_or(true));
}

void AppState::setFirstRunPreviewEnabled(bool enabled) {
    AppStateFields::setFirstRunPreviewEnabled(enabled);
    dependencies_.userDefaults->setBool(firstRunPreviewEnabledKey, firstRunPreviewEnabled());
    // The page being switched off must not stay selected. Normalizing comes after the move, so the
    // navigation restrictions are applied to the containers page and not to the page just left.
    if (!enabled && selectedMenu() == SidebarItem::firstRunPreview) {
        setSelectedMenu(SidebarItem::containers);
        normalizeSelectedMenuForNavigationRestrictions();
    }
}

void AppState::loadTerminalPreference() {
    const std::optional<std::string> stored = dependencies_.userDefaults->getString(selectedTerminalBundleIDKey);
    // A stored terminal counts only while allTerminals() lists it. Otherwise iTerm2 is selected in
    // the field alone, and the stored identifier stays in the defaults.
    const bool known = stored && selectedTerminalConfigFor(*stored).has_value();
    setSelectedTerminalBundleID(known ? *stored : std::string(iTerm2BundleID));
}

void AppState::loadContainerRuntimeLocation() {
    std::optional<std::string> location = dependencies_.userDefaults->getString(containerRuntimeLocationKey);
    // A stored path that no longer exists is treated like a missing one. The detected replacement
    // is not saved, so the stored path wins again at a later load if it exists by then.
    if (!location || !pathExists(*location)) {
        location = detectContainerRuntime();
    }
    setContainerRuntimeLocation(location);
    if (location) {
        ContainerCLI::setContainerRuntimePath(*location);
    }
}

void AppState::loadContainerBackendMode() {
    // Both qualifiers are needed. Unqualified, the load call would find this method instead of the
    // free function, and the setter would be AppState's own, which saves the mode and starts
    // checks.
    AppStateFields::setContainerBackendMode(pallinor::loadContainerBackendMode(*dependencies_.userDefaults));
}

void AppState::loadDockerRuntimeLocation() {
    std::optional<std::string> location = dependencies_.userDefaults->getString(dockerRuntimeLocationKey);
    if (!location || !pathExists(*location)) {
        location = detectDockerRuntime();
    }
    // Unlike the container loader, this one leaves the field untouched when neither the defaults
    // nor the detection gives a path.
    if (location) {
        setDockerRuntimeLocation(location);
        DockerCLI::setDockerRuntimePath(*location);
    }
}

void AppState::loadDockerSocketLocation() {
    const std::optional<std::string> stored = dependencies_.userDefaults->getString(dockerSocketLocationKey);
    const bool blank = !stored || trimmingWhitespaceAndNewlines(*stored).empty();
    setDockerSocketLocation(blank ? std::nullopt : stored);
    // Docker pages are open only with Docker enabled and a socket set; either one missing
    // restricts them. The enabled flag is taken as it stands at this moment, so it counts only if
    // it was loaded before.
    setDockerNavigationRestricted(!(dockerEnabled() && dockerSocketLocation()));
}

void AppState::loadContainerEnabled() {
    const std::optional<bool> stored = storedBool(*dependencies_.userDefaults, containerEnabledKey);
    setContainerEnabled(stored.value_or(true));
    if (!containerEnabled()) {
        markContainerUnavailable();
        return;
    }
    updateNavigationRestriction();
}

void AppState::loadDockerEnabled() {
    setDockerEnabled(storedBool(*dependencies_.userDefaults, dockerEnabledKey).value_or(true));
    // Enabled alone is not enough: without a socket location Docker is marked unavailable, though
    // the enabled flag stays true.
    if (dockerEnabled() && dockerSocketLocation()) {
        markDockerAvailable();
    } else {
        markDockerUnavailable();
    }
}

std::optional<std::string> AppState::detectContainerRuntime() const {
    return firstExistingPath(executableCandidates("container"));
}

std::optional<std::string> AppState::detectDockerRuntime() const {
    return firstExistingPath(executableCandidates("docker"));
}

// Compares the identifier exactly and returns a copy of the first match, or nullopt for an
// identifier that is not listed.
std::optional<TerminalConfig> AppState::selectedTerminalConfigFor(const std::string& bundleID) {
    for (const TerminalConfig& terminal : allTerminals()) {
        if (terminal.bundleID == bundleID) {
            return terminal;
        }
    }
    return std::nullopt;
}

std::optional<TerminalConfig> AppState::selectedTerminalConfig() const {
    return selectedTerminalConfigFor(selectedTerminalBundleID());
}

std::unique_ptr<TerminalLauncher> AppState::getLauncher(std::string_view bundleID) const {
    return dependencies_.makeTerminalLauncher(bundleID);
}

void AppState::saveAppAppearance() {
    dependencies_.userDefaults->setString(appAppearanceKey, std::string(rawValue(appAppearance())));
}

void AppState::saveTerminalPreference() {
    dependencies_.userDefaults->setString(selectedTerminalBundleIDKey, selectedTerminalBundleID());
}

void AppState::setContainerBackendMode(ContainerBackendMode mode) {
    // Choosing the current mode again must not start another round of checks and a forced refresh.
    if (mode == containerBackendMode()) {
        return;
    }
    // The base setter changes the field. An unqualified call would enter this method again with
    // the field still unchanged, and so without end.
    AppStateFields::setContainerBackendMode(mode);
    saveContainerBackendMode();
    updateNavigationRestriction();
    startTask(checkStartupStatusThenRefresh());
}

QCoro::Task<> AppState::checkStartupStatusThenRefresh() {
    // Turns null when the AppState is destroyed during the wait, after which no member may be
    // touched.
    QPointer<AppState> self(this);
    QCoro::Task<> checks = checkStartupStatus();
    co_await checks;
    if (!self) {
        co_return;
    }
    // Forced: the lists still hold the old backend's rows, whatever else is running.
    QCoro::Task<> refresh = refreshCurrentMenu(true);
    co_await refresh;
}

void AppState::saveContainerBackendMode() {
    pallinor::saveContainerBackendMode(*dependencies_.userDefaults, containerBackendMode());
}

// A blank path clears the setting, a path that does not exist changes nothing, and an existing one
// is stored trimmed. For example, " /usr/local/bin/container " is saved without its spaces.
void AppState::saveContainerRuntimeLocation(const std::string& path) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(path);
    if (trimmed.empty()) {
        setContainerRuntimeLocation(std::nullopt);
        dependencies_.userDefaults->remove(containerRuntimeLocationKey);
        updateNavigationRestriction();
        return;
    }
    if (!pathExists(trimmed)) {
        return;
    }
    setContainerRuntimeLocation(trimmed);
    dependencies_.userDefaults->setString(containerRuntimeLocationKey, trimmed);
    // Must come before the check below, which runs the command without passing a path of its own.
    ContainerCLI::setContainerRuntimePath(trimmed);
    updateNavigationRestriction();
    startTask(checkStartupStatus());
}

void AppState::saveDockerRuntimeLocation(const std::string& path) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(path);
    if (trimmed.empty()) {
        setDockerRuntimeLocation(std::nullopt);
        // The version belonged to the runtime just removed, so it goes with it.
        setDockerVersion(std::nullopt);
        dependencies_.userDefaults->remove(dockerRuntimeLocationKey);
        return;
    }
    if (!pathExists(trimmed)) {
        return;
    }
    setDockerRuntimeLocation(trimmed);
    dependencies_.userDefaults->setString(dockerRuntimeLocationKey, trimmed);
    DockerCLI::setDockerRuntimePath(trimmed);
    startTask(refreshDockerVersionAndStatus());
}

void AppState::setContainerNavigationEnabled(bool enabled) {
    setContainerEnabled(enabled);
    dependencies_.userDefaults->setBool(containerEnabledKey, enabled);
    if (!enabled) {
        // No check runs while containers are disabled, so the last version and status are dropped
        // here instead of being left to go stale.
        setContainerVersion(std::nullopt);
        setSystemStatus(std::nullopt);
        markContainerUnavailable();
        return;
    }
    updateNavigationRestriction();
    startTask(checkStartupStatus());
}

void AppState::setDockerNavigationEnabled(bool enabled) {
    setDockerEnabled(enabled);
    dependencies_.userDefaults->setBool(dockerEnabledKey, enabled);
    // Enabling Docker without a socket takes the same way out as disabling it: the choice is saved
    // as true, but the version and status are cleared and Docker is marked unavailable.
    if (enabled && dockerSocketLocation()) {
        markDockerAvailable();
        startTask(refreshDockerVersionAndStatus());
        return;
    }
    setDockerVersion(std::nullopt);
    setDockerSystemStatus(std::nullopt);
    markDockerUnavailable();
}

// A blank location clears the setting and marks Docker unavailable at once. Any other text is
// stored trimmed without a test that the path exists, in contrast to the runtime savers.
void AppState::saveDockerSocketLocation(const std::string& location) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(location);
    if (trimmed.empty()) {
        setDockerSocketLocation(std::nullopt);
        dependencies_.userDefaults->remove(dockerSocketLocationKey);
        markDockerUnavailable();
        return;
    }
    setDockerSocketLocation(trimmed);
    dependencies_.userDefaults->setString(dockerSocketLocationKey, trimmed);
    // Allowed while Docker is restricted: its outcome is what marks Docker available again.
    refreshDockerPluginsInBackground();
}

} // namespace pallinor
