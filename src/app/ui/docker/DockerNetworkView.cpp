/*
 * Supplies the networks page as data: the descriptor tells ContainerResourcePage which state list
 * to show, how to filter it and turn it into rows, and which AppState methods refresh, delete and
 * run the timer. The page class adds only its accessibility identifier. The descriptor's functions
 * capture nothing and receive the state as an argument, so they hold no reference that could
 * outlive it.
 */
#include "app/ui/docker/DockerNetworkView.h"

#include "app/model/ResourceListFiltering.h"
#include "app/ui/docker/DockerNetworkCreateView.h"
#include "app/ui/kit/AccessibilityIdentifier.h"

#include <string>

namespace pallinor {

namespace {

// The five cells must stay in the order of the columns in dockerNetworksDescriptor, as nothing but
// position ties them together. The row is identified by the network's id, while the accessibility
// identifier uses the name: "bridge" gives "dockerNetwork.row.bridge".
ResourcePageRow networkRow(const NetworkRow& network) {
    return {
        network.name,
        {.id = network.id,
         .cells = {{network.name}, {network.mode}, {network.ipv4Subnet}, {network.ipv4Gateway}, {network.ipv6Subnet}},
         .accessibilityIdentifier = "dockerNetwork.row." + network.name,
         .accessibilityLabel =
             "Docker network " + network.name + ", mode " + network.mode + ", IPv4 subnet " + network.ipv4Subnet}};
}

// listIsEmpty looks at the whole list and filteredRows at the search's result, so an empty list
// can be told from a search without matches. noMatchText ends at an opening quote mark and is thus
// only the start of its sentence.
ContainerResourcePageDescriptor dockerNetworksDescriptor() {
    return {
        .identifierPrefix = "dockerNetworks",
        .columns = {{QStringLiteral("Name"), TextStyle::body, 200},
                    {QStringLiteral("Mode"), TextStyle::body, 100},
                    {QStringLiteral("IPv4"), TextStyle::body, 150},
                    {QStringLiteral("IPv4 Gateway"), TextStyle::body, 150},
                    {QStringLiteral("IPv6"), TextStyle::body}},
        .tableStyle = StackTable::Style::framed,
        .listField = AppStateField::dockerNetworks,
        .listIsEmpty = [](const AppState& state) { return state.dockerNetworks().empty(); },
        .filteredRows =
            [](const AppState& state, std::string_view search) {
                std::vector<ResourcePageRow> rows;
                // Rows keep the order in which the filter returns the networks; no sorting happens
                // here.
                for (const NetworkRow& network : ResourceListFiltering::networks(state.dockerNetworks(), search)) {
                    rows.push_back(networkRow(network));
                }
                return rows;
            },
        .emptyText = "No Docker networks",
        .noMatchText = "No networks matching '",
        .searchPlaceholder = "Search networks...",
        .searchFieldMaximumWidth = 220,
        .refreshLabel = "Refresh Docker networks",
        .refresh = &AppState::fetchDockerNetworks,
        .fetchOnShow = true,
        .deleteTitle = "Delete Docker Network?",
        .startAutoRefresh = &AppState::startDockerNetworkAutoRefresh,
        .stopAutoRefresh = &AppState::stopDockerNetworkAutoRefresh,
        .deleteResource = &AppState::deleteDockerNetwork,
        .makeCreateSheet = [](AppState& state, std::function<void()> close, QWidget* window) -> Sheet* {
            // The sheet keeps this close function and hands it on when its create task starts.
            return new DockerNetworkCreateView(state, close, window);
        },
    };
}

} // namespace

DockerNetworkView::DockerNetworkView(AppState& state, QWidget* parent)
    : ContainerResourcePage(state, dockerNetworksDescriptor(), parent) {
    setAccessibilityIdentifier(this, "dockerNetworks.page");
}

} // namespace pallinor
