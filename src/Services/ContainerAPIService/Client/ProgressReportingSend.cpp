#include "Services/ContainerAPIService/Client/ProgressReportingSend.h"

#include "ContainerXPC/XPCClient.h"
#include "Services/ContainerAPIService/Client/ProgressUpdateClient.h"

#include <optional>

namespace ContainerAPIClient {

ContainerXPC::XPCMessage sendReportingProgress(const std::string& service, ContainerXPC::XPCMessage& request,
                                               const TerminalProgress::ProgressUpdateHandler& progressUpdate,
                                               std::stop_token stop) {
    // Declared before the client, so the listener outlives the connection and its destruction finishes it on
    // a failed send too.
    std::optional<ProgressUpdateClient> progress;
    if (progressUpdate) {
        progress.emplace(progressUpdate, request);
    }
    ContainerXPC::XPCClient client(service);
    ContainerXPC::XPCMessage reply = client.send(request, std::nullopt, std::move(stop));
    if (progress) {
        progress->finish();
    }
    return reply;
}

} // namespace ContainerAPIClient
