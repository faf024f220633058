// mergeStatsSnapshots: the statistics history after one batch of samples: only the containers of the batch
// keep their history, each keeps its newest statsSamplesPerContainer samples, and the whole is in time order,
// samples of one moment by container identifier (plain text order), equal ones in the order they came. An
// empty batch empties the history. No de-duplication: each sample has its own id. Pure and thread-safe.
//   history = mergeStatsSnapshots(history, backendSamples);
#pragma once

#include "app/model/ContainerStatsSnapshot.h"

#include <cstddef>
#include <vector>

namespace pallinor {

inline constexpr std::size_t statsSamplesPerContainer = 300;

std::vector<ContainerStatsSnapshot> mergeStatsSnapshots(const std::vector<ContainerStatsSnapshot>& history,
                                                        const std::vector<ContainerStatsSnapshot>& batch);

} // namespace pallinor
