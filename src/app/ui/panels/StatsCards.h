// makeStatsCards: the Stats page's four cards (Disk, CPU, Memory, Network) with their series and formatters,
// made as children of `parent`, so the page and its benchmark draw the same cards.
//   std::vector<StatsChartCard*> cards = makeStatsCards(this);
#pragma once

#include "app/ui/panels/StatsChartCard.h"

#include <vector>

class QWidget;

namespace pallinor {

std::vector<StatsChartCard*> makeStatsCards(QWidget* parent);

} // namespace pallinor
