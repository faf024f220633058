// ProgressUpdateService: a service's side of a request's progress channel: it connects to the endpoint the
// request carries and sends each batch as one one-way message, the last value of each key winning; `custom`
// events do not travel. Best effort: sending never fails. Thread-safe; one message at a time.
//   if (auto progress = ProgressUpdateService::fromMessage(request)) progress->handler(batch);
#pragma once

#include "ContainerXPC/Transport/Connection.h"
#include "ContainerXPC/XPCMessage.h"
#include "TerminalProgress/ProgressUpdateEvent.h"

#include <memory>
#include <mutex>

namespace ContainerAPIClient {

class ProgressUpdateService {
public:
    // None when the message holds nothing under progressUpdateEndpoint.
    static std::unique_ptr<ProgressUpdateService> fromMessage(const ContainerXPC::XPCMessage& message);

    explicit ProgressUpdateService(std::shared_ptr<ContainerXPC::Transport::Connection> connection);
    void handler(const std::vector<TerminalProgress::ProgressUpdateEvent>& batch);

private:
    std::mutex mutex_;
    std::shared_ptr<ContainerXPC::Transport::Connection> endpointConnection_;
};

} // namespace ContainerAPIClient
