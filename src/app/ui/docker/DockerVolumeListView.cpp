/*
 * Describes the Docker volumes page as data and leaves the behaviour to ContainerResourcePage,
 * which receives the descriptor in its constructor. The descriptor's functions take the AppState
 * as an argument and capture nothing, so a call reads the volume list as it stands then. Rows come
 * from that list through the search filter and volumeRow(), while fetching, deleting and the
 * refresh timer are pointers to AppState members.
 */
#include "app/ui/docker/DockerVolumeListView.h"

#include "app/model/ResourceListFiltering.h"
#include "app/ui/docker/DockerVolumeCreateView.h"
#include "app/ui/kit/AccessibilityIdentifier.h"

#include <string>

namespace pallinor {

namespace {

// The cells stand in the order of the columns in dockerVolumesDescriptor(), so a column added or
// moved there needs the same change here. A volume named data gets the identifier
// dockerVolume.row.data.
ResourcePageRow volumeRow(const VolumeRow& volume) {
    return {
        volume.name,
        {.id = volume.id,
         .cells = {{volume.name}, {volume.driver}, {volume.size}, {volume.labelsDisplay}},
         .accessibilityIdentifier = "dockerVolume.row." + volume.name,
         .accessibilityLabel = "Docker volume " + volume.name + ", driver " + volume.driver + ", size " + volume.size}};
}

ContainerResourcePageDescriptor dockerVolumesDescriptor() {
    return {
        .identifierPrefix = "dockerVolumes",
        .columns = {{QStringLiteral("Name"), TextStyle::body, 200},
                    {QStringLiteral("Driver"), TextStyle::body, 100},
                    {QStringLiteral("Size"), TextStyle::body, 100},
                    {QStringLiteral("Labels"), TextStyle::body}},
        .tableStyle = StackTable::Style::framed,
        .listField = AppStateField::dockerVolumes,
        .listIsEmpty = [](const AppState& state) { return state.dockerVolumes().empty(); },
        .filteredRows =
            [](const AppState& state, std::string_view search) {
                // Holds the matching volumes only. listIsEmpty looks at the unfiltered list, so a
                // search without matches can be told apart from an engine without volumes.
                std::vector<ResourcePageRow> rows;
                for (const VolumeRow& volume : ResourceListFiltering::volumes(state.dockerVolumes(), search)) {
                    rows.push_back(volumeRow(volume));
                }
                return rows;
            },
        .emptyText = "No Docker volumes",
        .noMatchText = "No volumes matching '",
        .searchPlaceholder = "Search volumes...",
        .searchFieldMaximumWidth = 220,
        .refreshLabel = "Refresh Docker volumes",
        .refresh = &AppState::fetchDockerVolumes,
        .fetchOnShow = true,
        .deleteTitle = "Delete Docker Volume?",
        .startAutoRefresh = &AppState::startDockerVolumeAutoRefresh,
        .stopAutoRefresh = &AppState::stopDockerVolumeAutoRefresh,
        .deleteResource = &AppState::deleteDockerVolume,
        .makeCreateSheet = [](AppState& state, std::function<void()> close, QWidget* window) -> Sheet* {
            return new DockerVolumeCreateView(state, close, window);
        },
    };
}

} // namespace

DockerVolumeListView::DockerVolumeListView(AppState& state, QWidget* parent)
    : ContainerResourcePage(state, dockerVolumesDescriptor(), parent) {
    setAccessibilityIdentifier(this, "dockerVolumes.page");
}

} // namespace pallinor
