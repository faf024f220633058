// ClientDiskUsage: asks the API server for the system's disk usage on a connection of its own, waiting however
// long the reply takes. internalError "invalid response from server: missing disk usage data" for a reply
// without it; the send's errors and a DecodingError of the reply pass on unchanged.
//   DiskUsageStats stats = ClientDiskUsage::get();
#pragma once

#include "Services/ContainerAPIService/Client/DiskUsageStats.h"

#include <stop_token>

namespace ContainerAPIClient {

struct ClientDiskUsage {
    static DiskUsageStats get(std::stop_token stop = {});
};

} // namespace ContainerAPIClient
