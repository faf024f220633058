/*
 * Builds a client for the API server, sends through it once and hands back the reply; the client
 * is a local, destroyed on return and on a throw alike.
 */
#include "Services/ContainerAPIService/Client/APIServerRequest.h"

namespace ContainerAPIClient {

ContainerXPC::XPCMessage sendToAPIServer(const ContainerXPC::XPCMessage& request,
                                         ContainerXPC::XPCClient::Timeout responseTimeout, std::stop_token stop,
                                         ContainerXPC::Clock& clock) {
    ContainerXPC::XPCClient client(apiServerService, clock);
    return client.send(request, responseTimeout, std::move(stop));
}

} // namespace ContainerAPIClient
