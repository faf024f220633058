/*
 * Sends one disk usage request with no reply time-out, so `stop` is the caller's own means of
 * ending the wait, then decodes the statistics from a single JSON value of the reply.
 */
#include "Services/ContainerAPIService/Client/ClientDiskUsage.h"

#include "Services/ContainerAPIService/Client/APIServerRequest.h"
#include "Services/ContainerAPIService/Client/XPCKeys.h"
#include "Services/ContainerAPIService/Client/XPCMessageVocabulary.h"
#include "Services/ContainerAPIService/Client/XPCRoute.h"

namespace ContainerAPIClient {

DiskUsageStats ClientDiskUsage::get(std::stop_token stop) {
    using Cofferly::ContainerRuntimeError;
    const XPCMessage reply = sendToAPIServer(makeRequest(XPCRoute::systemDiskUsage), std::nullopt, std::move(stop));
    auto stats = decodedJson<DiskUsageStats>(reply, XPCKeys::diskUsageStats);
    // Only an absent value ends here; one that is present but malformed has already thrown in
    // decodedJson.
    if (!stats) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::internalError,
                                    "invalid response from server: missing disk usage data");
    }
    return *stats;
}

} // namespace ContainerAPIClient
