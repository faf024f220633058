/*
 * Supplies the container page with what is particular to volumes: the columns, the texts, the
 * state functions to call and the sheet to open. The constructor hands the finished descriptor to
 * the base class, and its functions read the state they are given on each call. volumeRow() turns
 * one volume into a table row and takes its creator cell from the networks page, so both tables
 * show a creator alike.
 */
#include "app/ui/containernetworks/ContainerVolumeListView.h"

#include "app/model/ResourceListFiltering.h"
#include "app/ui/containernetworks/ContainerNetworkView.h"
#include "app/ui/containernetworks/ContainerVolumeNewView.h"
#include "app/ui/kit/AccessibilityIdentifier.h"

#include <string>

namespace pallinor {

namespace {

// The cells follow the column order of volumesDescriptor(): name, driver, size, creator, labels.
// Nothing ties the two lists together but position, so they must be changed together.
ResourcePageRow volumeRow(const VolumeRow& volume) {
    return {volume.name,
            {.id = volume.id,
             .cells = {{volume.name},
                       {volume.driver},
                       {volume.size},
                       creatorCell(volume.creatorCommand),
                       {volume.labelsDisplay}},
             .accessibilityIdentifier = "volume.row." + volume.name,
             .accessibilityLabel = "Volume " + volume.name + ", driver " + volume.driver + ", size " + volume.size}};
}

ContainerResourcePageDescriptor volumesDescriptor() {
    // The fields must stay in the order the descriptor declares them. listField names the volumes
    // part of the state, the same list that listIsEmpty and filteredRows read; the three must
    // agree.
    return {
        .identifierPrefix = "volumes",
        .columns = {{QStringLiteral("Name"), TextStyle::body, 150},
                    {QStringLiteral("Driver"), TextStyle::body, 100},
                    {QStringLiteral("Size"), TextStyle::caption, 80},
                    {QStringLiteral("Creator"), TextStyle::caption, 80},
                    {QStringLiteral("Labels"), TextStyle::caption}},
        .tableStyle = StackTable::Style::plain,
        .listField = AppStateField::volumes,
        .listIsEmpty = [](const AppState& state) { return state.volumes().empty(); },
        .filteredRows =
            [](const AppState& state, std::string_view search) {
                std::vector<ResourcePageRow> rows;
                // The search is applied before any row is built, and an empty result gives an
                // empty vector.
                for (const VolumeRow& volume : ResourceListFiltering::volumes(state.volumes(), search)) {
                    rows.push_back(volumeRow(volume));
                }
                return rows;
            },
        .emptyText = "No volumes yet",
        .noMatchText = "No volumes matching '",
        .searchPlaceholder = "Search volumes...",
        .deleteTooltip = "Delete volume",
        .refreshLabel = "Refresh volumes",
        .refresh = [](AppState& state) { return state.refreshCurrentMenu(true); },
        .deleteTitle = "Delete Volume?",
        .startAutoRefresh = &AppState::startVolumeAutoRefresh,
        .stopAutoRefresh = &AppState::stopVolumeAutoRefresh,
        .deleteResource = &AppState::deleteVolume,
        .makeCreateSheet = [](AppState& state, std::function<void()> close, QWidget* window) -> Sheet* {
            // The sheet gets the window as its parent and the close function that its create task
            // is given.
            return new ContainerVolumeNewView(state, close, window);
        },
    };
}

} // namespace

ContainerVolumeListView::ContainerVolumeListView(AppState& state, QWidget* parent)
    : ContainerResourcePage(state, volumesDescriptor(), parent) {
    setAccessibilityIdentifier(this, "volumes.page");
}

} // namespace pallinor
