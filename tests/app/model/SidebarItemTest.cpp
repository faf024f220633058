/*
 * Pins down the sidebar pages and the rules for showing them. The first test walks allSidebarItems
 * once, collects the raw texts, titles, symbols and flags in that order, and compares each
 * collection with a full literal, so a page that is added or moved must change at the same place
 * in all of them. The visibility table then gives visibleItems six switches and expects the pages
 * that remain, in their usual order.
 */
#include "app/model/SidebarItem.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "support/CaseName.h"

namespace pallinor {
namespace {

using S = SidebarItem;

TEST(SidebarItemTest, PagesInOrderWithTheirTextsAndFlags) {
    std::vector<std::string> raw;
    std::vector<std::string> titles;
    std::vector<std::string> symbols;
    // Each page adds six characters and a blank. ".t..d." for dockerVolume reads as custom refresh
    // and Docker only; the blank after the last page is part of the expected text as well.
    std::string flags;
    for (SidebarItem item : allSidebarItems) {
        raw.emplace_back(rawValue(item));
        titles.emplace_back(title(item));
        symbols.emplace_back(systemImage(item));
        // One letter per flag: single column, custom refresh, shared, container only, Docker only, always.
        flags += usesSingleColumnLayout(item) ? '1' : '.';
        flags += usesCustomRefreshTimer(item) ? 't' : '.';
        flags += isSharedRuntimeNavigationItem(item) ? 's' : '.';
        flags += isContainerOnlyNavigationItem(item) ? 'c' : '.';
        flags += isDockerOnlyNavigationItem(item) ? 'd' : '.';
        flags += isAlwaysVisibleNavigationItem(item) ? 'a' : '.';
        flags += ' ';
        EXPECT_TRUE(isImplemented(item));
        // Turning a page into its raw text and back must give the same page.
        EXPECT_EQ(sidebarItemFromRawValue(rawValue(item)), item);
    }
    EXPECT_EQ(raw, (std::vector<std::string>{"firstRunPreview", "containers", "stats", "images", "registry", "machine",
                                             "volume", "dockerVolume", "network", "dockerNetwork", "system",
                                             "dockerSystem", "env", "awsProfiles", "preferences"}));
    EXPECT_EQ(titles, (std::vector<std::string>{"Get Started", "Containers", "Stats", "Images", "Registries",
                                                "Container Machines", "Container Volumes", "Docker Volumes",
                                                "Container Networks", "Docker Networks", "Container System",
                                                "Docker System", "Env Manager", "AWS Profiles", "Preferences"}));
    EXPECT_EQ(symbols,
              (std::vector<std::string>{"sparkles", "shippingbox", "chart.xyaxis.line", "photo.stack", "server.rack",
                                        "desktopcomputer", "externaldrive", "externaldrive", "network", "network",
                                        "gearshape", "gearshape", "terminal", "key", "slider.horizontal.3"}));
    // The fifteen groups follow the order of the raw texts above. The system, dockerSystem and
    // awsProfiles pages carry no flag at all, so their visibility cannot come from these flags.
    EXPECT_EQ(flags, "1t...a ..s... 1ts... ..s... 1.s... .t.c.. .t.c.. .t..d. 1t.c.. 1t..d. ...... ...... .....a "
                     "...... .....a ");
    // The set drops duplicates, so a size of 15 means that no page is listed twice.
    EXPECT_EQ(std::unordered_set<SidebarItem>(allSidebarItems.begin(), allSidebarItems.end()).size(), 15U);
}

// The raw texts are "containers" and "dockerVolume"; another letter case or a hyphenated spelling
// builds no page.
TEST(SidebarItemTest, OnlyExactRawTextsBuildAPage) {
    EXPECT_EQ(sidebarItemFromRawValue("Containers"), std::nullopt);
    EXPECT_EQ(sidebarItemFromRawValue("docker-volume"), std::nullopt);
    EXPECT_EQ(sidebarItemFromRawValue(""), std::nullopt);
}

// The six flags stand in the order of visibleItems' parameters. The cases fill them by position,
// and as all are bool, a swapped pair would compile unnoticed.
struct VisibilityCase {
    std::string name;
    bool containerRestricted;
    bool dockerRestricted;
    bool firstRunPreview;
    bool containerEnabled;
    bool dockerEnabled;
    bool awsProxy;
    std::vector<SidebarItem> visible;
};

class SidebarVisibilityTest : public ::testing::TestWithParam<VisibilityCase> {};

TEST_P(SidebarVisibilityTest, KeepsThePagesWhoseRuleHoldsInOrder) {
    const VisibilityCase& row = GetParam();
    EXPECT_EQ(visibleItems(row.containerRestricted, row.dockerRestricted, row.firstRunPreview, row.containerEnabled,
                           row.dockerEnabled, row.awsProxy),
              row.visible);
}

// Restricting containers hides machine, volume and network even while containers are switched on,
// but leaves the system page. With Docker restricted and off, dockerVolume, dockerNetwork and
// dockerSystem go. With both sides restricted and off, the shared pages go too, leaving env and
// preferences. The firstRunPreview page has the always-visible flag, yet it shows only in the
// cases that switch the preview on, just as awsProfiles shows only with the AWS switch.
const std::vector<VisibilityCase> visibilityCases{
    {"everything_on", false, false, true, true, true, true,
     std::vector<SidebarItem>(allSidebarItems.begin(), allSidebarItems.end())},
    {"both_restricted_everything_off", true, true, false, false, false, false, {S::env, S::preferences}},
    {"container_restricted_but_switched_on",
     true,
     false,
     false,
     true,
     true,
     false,
     {S::containers, S::stats, S::images, S::registry, S::dockerVolume, S::dockerNetwork, S::system, S::dockerSystem,
      S::env, S::preferences}},
    {"container_restricted_with_preview_and_aws",
     true,
     false,
     true,
     true,
     true,
     true,
     {S::firstRunPreview, S::containers, S::stats, S::images, S::registry, S::dockerVolume, S::dockerNetwork, S::system,
      S::dockerSystem, S::env, S::awsProfiles, S::preferences}},
    {"docker_restricted",
     false,
     true,
     false,
     true,
     false,
     false,
     {S::containers, S::stats, S::images, S::registry, S::machine, S::volume, S::network, S::system, S::env,
      S::preferences}},
};

INSTANTIATE_TEST_SUITE_P(Table, SidebarVisibilityTest, ::testing::ValuesIn(visibilityCases), test::CaseName());

} // namespace
} // namespace pallinor
