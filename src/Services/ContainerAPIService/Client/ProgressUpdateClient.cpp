#include "Services/ContainerAPIService/Client/ProgressUpdateClient.h"

#include "ContainerXPC/Transport/Connection.h"
#include "ContainerXPC/Transport/Reactor.h"
#include "Services/ContainerAPIService/Client/ProgressKeys.h"

namespace ContainerAPIClient {
namespace {

using ContainerXPC::Object;
using ContainerXPC::ObjectType;
using ContainerXPC::XPCMessage;
using ContainerXPC::Transport::Connection;
using ContainerXPC::Transport::Listener;
using TerminalProgress::ProgressUpdateEvent;
using TerminalProgress::ProgressUpdateHandler;

// The peers the listener accepted. Every one is kept, not only the last, so that all of them end with the
// listener: a replaced peer left open would go on delivering after finish().
struct Peers {
    std::mutex mutex;
    std::vector<std::shared_ptr<Connection>> connections;
    bool ended = false;
};

// The handler is shared, so that a batch's job copies no handler and what it captures.
Connection::Handler messageHandler(std::shared_ptr<const ProgressUpdateHandler> handler,
                                   std::shared_ptr<std::atomic<bool>> finished) {
    return [handler = std::move(handler), finished = std::move(finished)](const Object& event) {
        if (event.type() != ObjectType::dictionary) {
            return; // the peer went away
        }
        // Each batch is a job of its own on the pool, so a slow handler does not hold back the next batch.
        ContainerXPC::Transport::Reactor::shared().post(
            [handler, finished, batch = progressBatch(XPCMessage(event))]() mutable {
                if (!*finished) {
                    (*handler)(std::move(batch));
                }
            });
    };
}

} // namespace

std::vector<ProgressUpdateEvent> progressBatch(const XPCMessage& message) {
    std::vector<ProgressUpdateEvent> batch;
    for (const auto& [kind, key] : progressKeys) {
        if (ProgressUpdateEvent::carriesText(kind)) {
            if (auto text = message.string(keyName(key))) {
                batch.push_back({kind, std::move(*text)});
            }
        } else if (const std::int64_t value = message.int64(keyName(key)); value != 0) {
            batch.push_back(ProgressUpdateEvent::count(kind, value));
        }
    }
    return batch;
}

ProgressUpdateClient::ProgressUpdateClient(ProgressUpdateHandler handler, XPCMessage& request) {
    auto listener = Listener::anonymous();
    auto peers = std::make_shared<Peers>();
    listener->setEventHandler([peers, handler = std::make_shared<const ProgressUpdateHandler>(std::move(handler)),
                               finished = finished_](const Object& event) {
        std::lock_guard lock(peers->mutex);
        if (auto peer = event.connectionValue()) {
            if (peers->ended) {
                return; // accepted just before the end: dropped, which closes it
            }
            peer->setEventHandler(messageHandler(handler, finished));
            peer->activate();
            peers->connections.push_back(std::move(peer));
        } else if (event.type() == ObjectType::error) {
            peers->ended = true;
            for (const auto& connection : peers->connections) {
                connection->cancel();
            }
            peers->connections.clear();
        }
    });
    listener->activate();
    const Object endpoint = listener->endpoint();
    if (endpoint) {
        request.set(keyName(XPCKeys::progressUpdateEndpoint), endpoint);
    }
    endpointConnection_ = std::move(listener);
}

ProgressUpdateClient::~ProgressUpdateClient() {
    finish();
}

void ProgressUpdateClient::finish() {
    std::lock_guard lock(mutex_);
    *finished_ = true;
    if (auto listener = std::exchange(endpointConnection_, nullptr)) {
        listener->cancel();
    }
}

} // namespace ContainerAPIClient
