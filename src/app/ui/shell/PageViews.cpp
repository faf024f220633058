#include "app/ui/shell/PageViews.h"

#include "app/ui/aws/AWSProfilesView.h"
#include "app/ui/containernetworks/ContainerNetworkView.h"
#include "app/ui/containernetworks/ContainerVolumeListView.h"
#include "app/ui/containers/ContainersView.h"
#include "app/ui/kit/EmptyStateView.h"
#include "app/ui/panels/StatsView.h"

#include <string>

namespace pallinor {

namespace {

// The screens of the pages still to be built show their name, so the window can be walked through meanwhile.
QWidget* comingPage(SidebarItem page, QWidget* parent) {
    return new EmptyStateView(std::string(title(page)), std::string(systemImage(page)),
                              "This page is not available in this version yet.", parent);
}

} // namespace

QWidget* makePageView(SidebarItem page, AppState& state, QWidget* parent) {
    switch (page) {
    case SidebarItem::containers:
        return new ContainersView(state, parent);
    case SidebarItem::stats:
        return new StatsView(state, parent);
    case SidebarItem::network:
        return new ContainerNetworkView(state, parent);
    case SidebarItem::volume:
        return new ContainerVolumeListView(state, parent);
    case SidebarItem::awsProfiles:
        return new AWSProfilesView(state, parent);
    default:
        return comingPage(page, parent);
    }
}

} // namespace pallinor
