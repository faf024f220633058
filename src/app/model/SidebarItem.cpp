/*
 * Keeps the fixed facts about the sidebar pages in one table and answers the per-page questions by
 * looking up a row. The enumerator's number is the row index, so the enum, allSidebarItems and the
 * table have to keep the same order and length. visibleItems works apart from the table: it runs a
 * switch over the pages and the caller's flags, and keeps the order of allSidebarItems.
 */
#include "app/model/SidebarItem.h"

namespace pallinor {
namespace {

// Read by the four navigation-group functions below, so a page is in at most one group, and `none`
// makes all four answer false. visibleItems does not consult it: firstRunPreview is marked
// alwaysVisible, yet it is listed only when firstRunPreviewEnabled is set.
enum class Group { none, shared, containerOnly, dockerOnly, alwaysVisible };

// The texts are views of string literals, so what the lookups return stays valid for the whole
// run.
struct Page {
    std::string_view rawValue;
    std::string_view title;
    std::string_view systemImage;
    bool singleColumn;
    bool customRefresh;
    Group group;
};

// In declaration order, so a case's number is its row.
constexpr std::array<Page, 15> pages{{
    {"firstRunPreview", "Get Started", "sparkles", true, true, Group::alwaysVisible},
    {"containers", "Containers", "shippingbox", false, false, Group::shared},
    {"stats", "Stats", "chart.xyaxis.line", true, true, Group::shared},
    {"images", "Images", "photo.stack", false, false, Group::shared},
    {"registry", "Registries", "server.rack", true, false, Group::shared},
    {"machine", "Container Machines", "desktopcomputer", false, true, Group::containerOnly},
    {"volume", "Container Volumes", "externaldrive", false, true, Group::containerOnly},
    {"dockerVolume", "Docker Volumes", "externaldrive", false, true, Group::dockerOnly},
    {"network", "Container Networks", "network", true, true, Group::containerOnly},
    {"dockerNetwork", "Docker Networks", "network", true, true, Group::dockerOnly},
    {"system", "Container System", "gearshape", false, false, Group::none},
    {"dockerSystem", "Docker System", "gearshape", false, false, Group::none},
    {"env", "Env Manager", "terminal", false, false, Group::alwaysVisible},
    {"awsProfiles", "AWS Profiles", "key", false, false, Group::none},
    {"preferences", "Preferences", "slider.horizontal.3", false, false, Group::alwaysVisible},
}};

const Page& page(SidebarItem item) {
    // There is no bounds check. `system` is number 10 and reads the eleventh row; an enumerator
    // added without its row in the same place would shift the later pages or read past the end.
    return pages[static_cast<std::size_t>(item)];
}

} // namespace

std::string_view rawValue(SidebarItem item) {
    return page(item).rawValue;
}

std::optional<SidebarItem> sidebarItemFromRawValue(std::string_view text) {
    // Compares against the same table that rawValue reads, so the two directions cannot drift
    // apart.
    for (SidebarItem item : allSidebarItems) {
        if (rawValue(item) == text) {
            return item;
        }
    }
    return std::nullopt;
}

std::string_view title(SidebarItem item) {
    return page(item).title;
}

std::string_view systemImage(SidebarItem item) {
    return page(item).systemImage;
}

bool usesSingleColumnLayout(SidebarItem item) {
    return page(item).singleColumn;
}

bool usesCustomRefreshTimer(SidebarItem item) {
    return page(item).customRefresh;
}

bool isImplemented(SidebarItem) {
    return true;
}

bool isSharedRuntimeNavigationItem(SidebarItem item) {
    return page(item).group == Group::shared;
}

bool isContainerOnlyNavigationItem(SidebarItem item) {
    return page(item).group == Group::containerOnly;
}

bool isDockerOnlyNavigationItem(SidebarItem item) {
    return page(item).group == Group::dockerOnly;
}

bool isAlwaysVisibleNavigationItem(SidebarItem item) {
    return page(item).group == Group::alwaysVisible;
}

// With only the container runtime restricted, both runtimes enabled and the other flags false, ten
// pages remain: the four shared ones, the two Docker resource pages, both system pages, env and
// preferences.
std::vector<SidebarItem> visibleItems(bool containerNavigationRestricted, bool dockerNavigationRestricted,
                                      bool firstRunPreviewEnabled, bool containerEnabled, bool dockerEnabled,
                                      bool awsCredentialProxyEnabled) {
    const auto isVisible = [&](SidebarItem item) {
        switch (item) {
        case SidebarItem::firstRunPreview:
            return firstRunPreviewEnabled;
        case SidebarItem::containers:
        case SidebarItem::stats:
        case SidebarItem::images:
        case SidebarItem::registry:
            // One usable runtime is enough to keep the shared pages.
            return !(containerNavigationRestricted && dockerNavigationRestricted);
        case SidebarItem::machine:
        case SidebarItem::volume:
        case SidebarItem::network:
            return !containerNavigationRestricted;
        case SidebarItem::dockerVolume:
        case SidebarItem::dockerNetwork:
            return !dockerNavigationRestricted;
        case SidebarItem::system:
            // Follows the enabled flag and not the restriction, so the system page stays listed
            // while an enabled runtime is restricted.
            return containerEnabled;
        case SidebarItem::dockerSystem:
            return dockerEnabled;
        case SidebarItem::env:
        case SidebarItem::preferences:
            return true;
        case SidebarItem::awsProfiles:
            return awsCredentialProxyEnabled;
        }
        // Reached only by a value outside the enumerators. The switch has no default, which lets
        // compilers warn when a new page lacks a case.
        return false;
    };
    std::vector<SidebarItem> visible;
    for (SidebarItem item : allSidebarItems) {
        if (isVisible(item)) {
            visible.push_back(item);
        }
    }
    return visible;
}

} // namespace pallinor
