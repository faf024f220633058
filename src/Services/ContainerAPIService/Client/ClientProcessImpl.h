// ClientProcessImpl: the one ClientProcess, a value over the container, the process (none for the initial
// process) and the connection it shares with the ContainerClient that made it, which it keeps open. Copies may
// be used from several threads at once; a waiting wait() does not hold back a kill() on the same connection.
//   ClientProcessImpl process{"db", "exec1", client.xpcClient()};
#pragma once

#include "ContainerXPC/XPCClient.h"
#include "Services/ContainerAPIService/Client/ClientProcess.h"
#include "Services/ContainerAPIService/Client/XPCRoute.h"

#include <memory>
#include <optional>
#include <string>

namespace ContainerAPIClient {

class ClientProcessImpl : public ClientProcess {
public:
    ClientProcessImpl(std::string containerId, std::optional<std::string> processId,
                      std::shared_ptr<ContainerXPC::XPCClient> xpcClient);

    const std::string& containerId() const { return containerId_; }
    const std::optional<std::string>& processId() const { return processId_; }
    const std::shared_ptr<ContainerXPC::XPCClient>& xpcClient() const { return xpcClient_; }

    std::string id() const override;
    void start(std::stop_token stop) const override;
    void resize(Cofferly::TerminalDevice::Size size, std::stop_token stop) const override;
    void kill(std::int32_t signal, std::stop_token stop) const override;
    std::int32_t wait(std::stop_token stop) const override;

private:
    // A request of the route naming the container and the process.
    ContainerXPC::XPCMessage request(XPCRoute route) const;

    std::string containerId_;
    std::optional<std::string> processId_;
    std::shared_ptr<ContainerXPC::XPCClient> xpcClient_;
};

} // namespace ContainerAPIClient
