// Which runtime is available: the restriction flags, what a runtime that goes away takes with it (its lists,
// selections and panels), and the page that is moved off when it becomes hidden.
#include "app/state/AppState.h"

#include "app/base/UnicodeText.h"
#include "app/process/JobStop.h"
#include "app/state/FailureDescription.h"
#include "app/state/IdentifierSets.h"

namespace pallinor {

// The id sets are taken first, because the setters below empty the lists they come from.
// Selections lose just these ids instead of being cleared, since they may also hold ids of the
// other runtime: a selection {a, d} with Docker containers {d} becomes {a}.
void AppState::markDockerUnavailable() {
    const IdentifierSet containerIDs = identifiersOf(dockerContainers());
    const IdentifierSet imageIDs = identifiersOf(dockerImages());
    clearPanels(containerIDs);
    setSelectedContainerIDs(without(selectedContainerIDs(), containerIDs));
    setSelectedImageIDs(without(selectedImageIDs(), imageIDs));
    setDockerContainers({});
    setDockerImages({});
    setDockerRegistries({});
    setDockerNetworks({});
    setDockerVolumes({});
    // The flag has to be set before the page is checked, because the check reads it to decide
    // whether the current page is still reachable.
    setDockerNavigationRestricted(true);
    normalizeSelectedMenuForNavigationRestrictions();
}

// Being reachable does not override the setting: with Docker disabled the restriction stays on.
// The lists stay as they are here; filling them again is left to a refresh.
void AppState::markDockerAvailable() {
    setDockerNavigationRestricted(!dockerEnabled());
    // A missing status, or one other than "paused" in any letter case, is kept.
    if (dockerSystemStatus() && lowercased(dockerSystemStatus()->status) == "paused") {
        setDockerSystemStatus(SystemStatus{"running"});
    }
    if (dockerNavigationRestricted()) {
        normalizeSelectedMenuForNavigationRestrictions();
    }
}

// Follows the order of markDockerUnavailable: ids first, then panels and selections, then the
// lists, then the flag that the page check reads. The network and volume selections are reset
// outright, with no ids compared.
void AppState::markContainerUnavailable() {
    const IdentifierSet containerIDs = identifiersOf(containers());
    const IdentifierSet imageIDs = identifiersOf(images());
    clearPanels(containerIDs);
    setSelectedContainerIDs(without(selectedContainerIDs(), containerIDs));
    setSelectedImageIDs(without(selectedImageIDs(), imageIDs));
    setContainers({});
    setImages({});
    setContainerRegistries({});
    setNetworks({});
    setSelectedNetworkID(std::nullopt);
    setMachines({});
    setVolumes({});
    setSelectedVolumeID(std::nullopt);
    setContainerNavigationRestricted(true);
    normalizeSelectedMenuForNavigationRestrictions();
}

void AppState::markContainerAvailable() {
    setContainerNavigationRestricted(!containerEnabled());
    if (containerNavigationRestricted()) {
        normalizeSelectedMenuForNavigationRestrictions();
    }
}

// Disabled wins over everything else. When enabled, API mode counts as available without a runtime
// location, while any other mode needs one.
void AppState::updateNavigationRestriction() {
    if (!containerEnabled()) {
        markContainerUnavailable();
    } else if (containerBackendMode() == ContainerBackendMode::api || containerRuntimeLocation()) {
        markContainerAvailable();
    } else {
        markContainerUnavailable();
    }
}

// Tells a runtime that is gone from a command that merely failed. In API mode every error except a
// stopped job counts as gone; otherwise only a command that ended with exit code 1 does.
bool AppState::shouldMarkContainerUnavailable(const std::exception& error) const {
    // A call that stop() ended says nothing about the runtime.
    if (dynamic_cast<const JobStoppedError*>(&error) != nullptr) {
        return false;
    }
    if (containerBackendMode() == ContainerBackendMode::api) {
        return true;
    }
    return isCommandExitCodeOne(error);
}

// Closes a panel only if its container is in the given set, so a panel showing a container of the
// other runtime stays open.
void AppState::clearPanels(const IdentifierSet& containerIDs) {
    if (logsContainerID() && containerIDs.contains(*logsContainerID())) {
        closeLogs();
    }
    if (commandContainerID() && containerIDs.contains(*commandContainerID())) {
        setShowCommandPanel(false);
        setCommandContainerID(std::nullopt);
        setCommandText({});
        setCommandInvocation({});
        setCommandOutput({});
        setCommandExitCode(std::nullopt);
    }
}

// Reads the restriction flags and the enabled settings, so both must be up to date before the
// call. With only Docker restricted, the Docker volume page moves to Docker's system page, while
// the images page stays.
void AppState::normalizeSelectedMenuForNavigationRestrictions() {
    if (!selectedMenu()) {
        return;
    }
    const bool containerRestricted = containerNavigationRestricted();
    const bool dockerRestricted = dockerNavigationRestricted();
    // Docker's system page only when Docker alone is out of reach.
    const SidebarItem fallback =
        dockerRestricted && !containerRestricted ? SidebarItem::dockerSystem : SidebarItem::system;
    const SidebarItem page = *selectedMenu();
    std::optional<SidebarItem> moved;
    switch (page) {
    case SidebarItem::firstRunPreview:
        if (!firstRunPreviewEnabled()) {
            moved = fallback;
        }
        break;
    case SidebarItem::env:
    case SidebarItem::preferences:
        break;
    // These pages serve both runtimes and are left only when neither can be reached.
    case SidebarItem::containers:
    case SidebarItem::stats:
    case SidebarItem::images:
    case SidebarItem::registry:
        if (containerRestricted && dockerRestricted) {
            moved = fallback;
        }
        break;
    case SidebarItem::machine:
    case SidebarItem::volume:
    case SidebarItem::network:
        if (containerRestricted) {
            moved = fallback;
        }
        break;
    case SidebarItem::dockerVolume:
    case SidebarItem::dockerNetwork:
        if (dockerRestricted) {
            moved = fallback;
        }
        break;
    // The two system pages follow the enabled settings, not the restriction flags, so the system
    // page of an enabled runtime stays open while that runtime is unreachable.
    case SidebarItem::system:
        if (!containerEnabled()) {
            moved = dockerEnabled() ? SidebarItem::dockerSystem : SidebarItem::preferences;
        }
        break;
    case SidebarItem::dockerSystem:
        if (!dockerEnabled()) {
            moved = containerEnabled() ? SidebarItem::system : SidebarItem::preferences;
        }
        break;
    case SidebarItem::awsProfiles:
        if (!awsCredentialProxyEnabled()) {
            moved = SidebarItem::preferences;
        }
        break;
    }
    if (moved) {
        setSelectedMenu(moved);
    }
}

} // namespace pallinor
