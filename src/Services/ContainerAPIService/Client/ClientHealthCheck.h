// ClientHealthCheck: pings the API server on a connection of its own. Without a time-out the call waits until the
// service answers or the connection fails (interrupted once it reports itself invalid); with one it fails with
// the send's time-out, or with cancelled when `stop` is requested first. A reply missing a value fails
// internalError "failed to decode <key> in health check"; "logRoot" is optional.
//   SystemHealth health = ClientHealthCheck::ping(std::chrono::seconds(2));
#pragma once

#include "ContainerXPC/XPCClient.h"
#include "Services/ContainerAPIService/Client/SystemHealth.h"

#include <stop_token>

namespace ContainerAPIClient {

struct ClientHealthCheck {
    static SystemHealth ping(ContainerXPC::XPCClient::Timeout timeout = std::nullopt, std::stop_token stop = {},
                             ContainerXPC::Clock& clock = ContainerXPC::Clock::continuous());
};

} // namespace ContainerAPIClient
