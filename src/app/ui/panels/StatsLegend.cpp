/*
 * Collects the container ids of the samples, sorts them, drops repeats and numbers what is left,
 * so the legend depends on which ids occur and not on the order of the samples.
 */
#include "app/ui/panels/StatsLegend.h"

#include <algorithm>

namespace pallinor {

std::vector<StatsLegendEntry> statsLegend(const std::vector<ContainerStatsSnapshot>& history,
                                          const std::vector<SRGBColor>& palette) {
    std::vector<std::string> ids;
    ids.reserve(history.size());
    for (const ContainerStatsSnapshot& sample : history) {
        ids.push_back(sample.containerID);
    }
    // The sort must come first, as unique removes adjacent repeats only.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<StatsLegendEntry> legend;
    legend.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // With three colours the fourth id (i = 3) becomes "C4" and takes colour 0 again; an empty
        // palette gets a default colour, which also avoids a modulo by zero.
        legend.push_back(
            {ids[i], "C" + std::to_string(i + 1), palette.empty() ? SRGBColor{} : palette[i % palette.size()]});
    }
    return legend;
}

} // namespace pallinor
