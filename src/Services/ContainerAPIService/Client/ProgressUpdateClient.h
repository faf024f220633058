// ProgressUpdateClient: the requester's side of the progress channel of one request. It listens on an anonymous
// endpoint, puts the endpoint into the request under progressUpdateEndpoint, and turns every message a service
// sends there into one batch for the progress handler, on the pool: batches may overlap and arrive out of order.
// finish() (or destroying the client, so every path of a caller finishes) cancels the listener and every peer it
// accepted; no batch starts in the handler after finish() returns. Progress is best effort: nothing here fails.
//   ProgressUpdateClient progress(handler, request);
//   client.send(request);   // the caller's request carries the endpoint
//   progress.finish();
#pragma once

#include "ContainerXPC/Transport/Listener.h"
#include "ContainerXPC/XPCMessage.h"
#include "TerminalProgress/ProgressUpdateEvent.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace ContainerAPIClient {

class ProgressUpdateClient {
public:
    ProgressUpdateClient(TerminalProgress::ProgressUpdateHandler handler, ContainerXPC::XPCMessage& request);
    ~ProgressUpdateClient();
    ProgressUpdateClient(const ProgressUpdateClient&) = delete;
    ProgressUpdateClient& operator=(const ProgressUpdateClient&) = delete;

    void finish();

private:
    std::mutex mutex_;
    std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<ContainerXPC::Transport::Listener> endpointConnection_;
};

// The batch a progress message carries: the three texts, then the twelve counts that are not 0, in that order.
std::vector<TerminalProgress::ProgressUpdateEvent> progressBatch(const ContainerXPC::XPCMessage& message);

} // namespace ContainerAPIClient
