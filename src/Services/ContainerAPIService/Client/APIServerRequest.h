// APIServerRequest: the API server's service name, and one request sent on a connection of its own that closes
// once the request is over, for the clients that hold no connection (volumes, kernels, disk usage, health).
// Blocks and throws as XPCClient::send does.
//   XPCMessage reply = sendToAPIServer(makeRequest(XPCRoute::volumeList));
#pragma once

#include "ContainerXPC/XPCClient.h"

#include <stop_token>

namespace ContainerAPIClient {

inline constexpr const char* apiServerService = "div.azeva.ririzurud.apiserver";

ContainerXPC::XPCMessage sendToAPIServer(const ContainerXPC::XPCMessage& request,
                                         ContainerXPC::XPCClient::Timeout responseTimeout = std::nullopt,
                                         std::stop_token stop = {},
                                         ContainerXPC::Clock& clock = ContainerXPC::Clock::continuous());

} // namespace ContainerAPIClient
