// StatsLegend: the containers of a statistics history as the Stats page shows them: their distinct ids sorted
// by plain comparison, each with the palette colour at its position (repeating after the palette's end) and the
// label "C" and its position from 1. The order fixes colours, labels and drawing order everywhere. Pure.
//   const std::vector<StatsLegendEntry> legend = statsLegend(state.statsHistory(), theme.chartPalette());
#pragma once

#include "app/model/ContainerStatsSnapshot.h"
#include "app/model/SRGBColor.h"

#include <string>
#include <vector>

namespace pallinor {

struct StatsLegendEntry {
    std::string containerID;
    std::string label;
    SRGBColor color;
    bool operator==(const StatsLegendEntry&) const = default;
};

std::vector<StatsLegendEntry> statsLegend(const std::vector<ContainerStatsSnapshot>& history,
                                          const std::vector<SRGBColor>& palette);

} // namespace pallinor
