// SidebarItem: the fifteen pages of the main window, in the order the sidebar shows them, with their titles,
// symbols, layout and refresh flags and the runtime groups that decide which pages are visible. The raw text
// (the case name) is the page's identity and part of persisted keys: it never changes. Pure and thread-safe.
//   sidebarItemFromRawValue("dockerVolume");      // SidebarItem::dockerVolume
//   title(SidebarItem::machine);                  // "Container Machines"
//   SidebarItem::visibleItems(true, false, false, true, true, false);   // the pages to list
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace pallinor {

enum class SidebarItem {
    firstRunPreview,
    containers,
    stats,
    images,
    registry,
    machine,
    volume,
    dockerVolume,
    network,
    dockerNetwork,
    system,
    dockerSystem,
    env,
    awsProfiles,
    preferences,
};

inline constexpr std::array<SidebarItem, 15> allSidebarItems{SidebarItem::firstRunPreview,
                                                             SidebarItem::containers,
                                                             SidebarItem::stats,
                                                             SidebarItem::images,
                                                             SidebarItem::registry,
                                                             SidebarItem::machine,
                                                             SidebarItem::volume,
                                                             SidebarItem::dockerVolume,
                                                             SidebarItem::network,
                                                             SidebarItem::dockerNetwork,
                                                             SidebarItem::system,
                                                             SidebarItem::dockerSystem,
                                                             SidebarItem::env,
                                                             SidebarItem::awsProfiles,
                                                             SidebarItem::preferences};

// The raw text, also the page's `id`.
std::string_view rawValue(SidebarItem item);
// Only the exact raw text of a case (case-sensitive) gives it.
std::optional<SidebarItem> sidebarItemFromRawValue(std::string_view text);

std::string_view title(SidebarItem item);
std::string_view systemImage(SidebarItem item);
// Shown without the window's detail column.
bool usesSingleColumnLayout(SidebarItem item);
// Skipped by the periodic refresh loop.
bool usesCustomRefreshTimer(SidebarItem item);
bool isImplemented(SidebarItem item);
// The runtime groups; the two system pages and the AWS page belong to none.
bool isSharedRuntimeNavigationItem(SidebarItem item);
bool isContainerOnlyNavigationItem(SidebarItem item);
bool isDockerOnlyNavigationItem(SidebarItem item);
bool isAlwaysVisibleNavigationItem(SidebarItem item);

// The pages to list, in declaration order. A restricted runtime (switched off or unreachable) hides its own
// pages, and the shared pages only when both are restricted; the system pages follow the user's switches.
std::vector<SidebarItem> visibleItems(bool containerNavigationRestricted, bool dockerNavigationRestricted,
                                      bool firstRunPreviewEnabled, bool containerEnabled, bool dockerEnabled,
                                      bool awsCredentialProxyEnabled);

} // namespace pallinor

template<>
struct std::hash<pallinor::SidebarItem> {
    std::size_t operator()(pallinor::SidebarItem item) const noexcept {
        return std::hash<std::string_view>{}(pallinor::rawValue(item));
    }
};
