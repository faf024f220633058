/*
 * Maps a sidebar page to a newly made screen through a single switch, handing the screen the
 * AppState and parent it was given. Nothing is cached or shown here: a caller that switches pages
 * gets another widget each time and decides what becomes of the old one.
 */
#include "app/ui/shell/PageViews.h"

#include "app/state/WebAddresses.h"
#include "app/ui/aws/AWSProfilesView.h"
#include "app/ui/containernetworks/ContainerNetworkView.h"
#include "app/ui/containernetworks/ContainerVolumeListView.h"
#include "app/ui/containers/ContainerMachineView.h"
#include "app/ui/containers/ContainerSystemView.h"
#include "app/ui/containers/ContainersView.h"
#include "app/ui/docker/DockerNetworkView.h"
#include "app/ui/docker/DockerSystemView.h"
#include "app/ui/docker/DockerVolumeListView.h"
#include "app/ui/environments/EnvView.h"
#include "app/ui/images/ImagesListView.h"
#include "app/ui/images/RegistryView.h"
#include "app/ui/panels/StatsView.h"
#include "app/ui/settings/FirstRunPreviewView.h"
#include "app/ui/settings/PreferencesView.h"

#include <stdexcept>
#include <string>

namespace pallinor {

// Without a parent the caller holds the returned pointer alone and has to delete the screen. A
// screen made under a parent that is already visible stays hidden until it is shown.
QWidget* makePageView(SidebarItem page, AppState& state, QWidget* parent) {
    switch (page) {
    case SidebarItem::containers:
        return new ContainersView(state, parent);
    case SidebarItem::machine:
        return new ContainerMachineView(state, parent);
    case SidebarItem::stats:
        return new StatsView(state, parent);
    case SidebarItem::images:
        return new ImagesListView(state, parent);
    // The plain network, volume and system pages lead to the container runtime's screens; Docker
    // has its own pages with the docker prefix.
    case SidebarItem::network:
        return new ContainerNetworkView(state, parent);
    case SidebarItem::volume:
        return new ContainerVolumeListView(state, parent);
    case SidebarItem::dockerNetwork:
        return new DockerNetworkView(state, parent);
    case SidebarItem::dockerVolume:
        return new DockerVolumeListView(state, parent);
    case SidebarItem::system:
        return new ContainerSystemView(state, parent);
    case SidebarItem::dockerSystem:
        return new DockerSystemView(state, parent);
    case SidebarItem::env:
        return new EnvView(state, parent);
    case SidebarItem::preferences:
        return new PreferencesView(state, parent);
    case SidebarItem::firstRunPreview:
        // The one screen that takes more than the state and the parent. The two addresses go in by
        // position, runtime releases before the Docker website; both are QUrl, so a swap would
        // compile.
        return new FirstRunPreviewView(state, QUrl(QString::fromUtf8(containerRuntimeReleasesURL)),
                                       QUrl(QString::fromUtf8(dockerWebsiteURL)), parent);
    case SidebarItem::awsProfiles:
        return new AWSProfilesView(state, parent);
    case SidebarItem::registry:
        return new RegistryView(state, parent);
    }
    // Every page has its case above, so that a page without a screen does not compile; only a value outside the
    // enumeration arrives here.
    throw std::invalid_argument("No screen for sidebar item " + std::to_string(static_cast<int>(page)));
}

} // namespace pallinor
