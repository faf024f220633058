/*
 * Supplies the container page with what is particular to networks: the columns, the texts, the
 * state functions to call and the sheet to open. The descriptor is built once, in the constructor,
 * and its functions receive the state on each call, so the rows come from the list as it is then.
 * networkRow() turns one network into a table row, and creatorCell() is also used by the volumes
 * page.
 */
#include "app/ui/containernetworks/ContainerNetworkView.h"

#include "app/model/ResourceListFiltering.h"
#include "app/ui/containernetworks/ContainerNetworkCreateView.h"
#include "app/ui/kit/AccessibilityIdentifier.h"

#include <string>

namespace pallinor {

namespace {

// The cells are matched to the columns of networksDescriptor() by position, so a column added,
// removed or moved there needs the same change here.
ResourcePageRow networkRow(const NetworkRow& network) {
    return {network.name,
            {.id = network.id,
             .cells = {{network.name},
                       {network.mode},
                       {network.ipv4Subnet},
                       {network.ipv4Gateway},
                       {network.ipv6Subnet},
                       creatorCell(network.creatorCommand)},
             .accessibilityIdentifier = "network.row." + network.name,
             .accessibilityLabel =
                 "Network " + network.name + ", mode " + network.mode + ", IPv4 subnet " + network.ipv4Subnet}};
}

ContainerResourcePageDescriptor networksDescriptor() {
    // The initializers are designated and must follow the order in which the descriptor declares
    // its fields. listIsEmpty looks at the whole list while filteredRows applies the search, so a
    // list with networks but no match is told apart from an empty one.
    return {
        .identifierPrefix = "networks",
        .columns = {{QStringLiteral("Name"), TextStyle::body, 120},
                    {QStringLiteral("Mode"), TextStyle::body, 100},
                    {QStringLiteral("IPv4"), TextStyle::caption, 150},
                    {QStringLiteral("IPv4 GW"), TextStyle::caption, 120},
                    {QStringLiteral("IPv6"), TextStyle::caption, 150},
                    {QStringLiteral("Creator"), TextStyle::caption}},
        .tableStyle = StackTable::Style::framed,
        .listField = AppStateField::networks,
        .listIsEmpty = [](const AppState& state) { return state.networks().empty(); },
        .filteredRows =
            [](const AppState& state, std::string_view search) {
                std::vector<ResourcePageRow> rows;
                // Filtering comes first, so rows are built only for the networks that match the
                // search.
                for (const NetworkRow& network : ResourceListFiltering::networks(state.networks(), search)) {
                    rows.push_back(networkRow(network));
                }
                return rows;
            },
        .emptyText = "No networks yet",
        .noMatchText = "No networks matching '",
        .searchPlaceholder = "Search networks...",
        .deleteTooltip = "Delete network",
        .refreshLabel = "Refresh networks",
        .refresh = [](AppState& state) { return state.refreshCurrentMenu(true); },
        .deleteTitle = "Delete Network?",
        .startAutoRefresh = &AppState::startNetworkAutoRefresh,
        .stopAutoRefresh = &AppState::stopNetworkAutoRefresh,
        .deleteResource = &AppState::deleteNetwork,
        .makeCreateSheet = [](AppState& state, std::function<void()> close, QWidget* window) -> Sheet* {
            // The window passed in becomes the sheet's parent, and close is handed on for the
            // sheet's create task to call.
            return new ContainerNetworkCreateView(state, close, window);
        },
    };
}

} // namespace

StackTableCell creatorCell(const std::optional<ObjectCreatorCommand>& creator) {
    // Without a creator the cell holds the em dash with its second field set to true; a known
    // creator leaves that field at its default.
    if (!creator) {
        return {"\u2014", true};
    }
    return {std::string(rawValue(*creator))};
}

ContainerNetworkView::ContainerNetworkView(AppState& state, QWidget* parent)
    : ContainerResourcePage(state, networksDescriptor(), parent) {
    setAccessibilityIdentifier(this, "networks.page");
}

} // namespace pallinor
