// ResourceListFiltering: the search filters of the machines page, of the network pages of both runtimes and of the
// container runtime's volumes page.
// The query is trimmed of white space and line breaks and lower-cased; an empty query keeps every row, and the
// rows kept stay in the order given. Pure and thread-safe.
//   auto shown = ResourceListFiltering::networks(rows, " BrIdge ");   // keeps "default-bridge"
#pragma once

#include "app/model/MachineRow.h"
#include "app/model/NetworkRow.h"
#include "app/model/VolumeRow.h"

#include <string_view>
#include <vector>

namespace pallinor::ResourceListFiltering {

// Matches the name.
std::vector<NetworkRow> networks(const std::vector<NetworkRow>& rows, std::string_view matching);
std::vector<VolumeRow> volumes(const std::vector<VolumeRow>& rows, std::string_view matching);
// Matches the identifier, the status or the address.
std::vector<MachineRow> machines(const std::vector<MachineRow>& rows, std::string_view matching);

} // namespace pallinor::ResourceListFiltering
