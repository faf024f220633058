// TransportEchoPeer: the message layer's side of the transport benchmarks: a listener at a socket path whose
// peers answer every request with its own entries, "data" left out (so a small request comes back the same
// size and a large body gets a small reply), and a client connection to it. roundTrip() blocks until the reply,
// reading it itself (Connection::sendWithReplySync), as a blocking client does.
//   TransportEchoPeer peer(folder / "echo");
//   peer.roundTrip(request);
#pragma once

#include "ContainerXPC/Transport/Connection.h"
#include "ContainerXPC/Transport/Listener.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace pallinor::bench {

class TransportEchoPeer {
public:
    using Object = ContainerXPC::Transport::Object;
    using Connection = ContainerXPC::Transport::Connection;

    explicit TransportEchoPeer(const std::filesystem::path& socket)
        : listener_(ContainerXPC::Transport::Listener::atSocketPath(socket)) {
        listener_->setEventHandler([peers = peers_](const Object& event) {
            auto peer = event.connectionValue();
            if (!peer) {
                return;
            }
            std::weak_ptr<Connection> weak = peer;
            peer->setEventHandler([weak](const Object& request) {
                const auto connection = weak.lock();
                if (!connection || request.type() != ContainerXPC::Transport::ObjectType::dictionary) {
                    return;
                }
                Object reply = Object::dictionary();
                for (const auto& [key, value] : request.entries()) {
                    if (key != "data") {
                        reply.set(key, value);
                    }
                }
                reply.setReplyTarget(request.receivedContext());
                connection->send(reply);
            });
            {
                std::lock_guard lock(peers->mutex);
                peers->kept.push_back(peer);
            }
            peer->activate();
        });
        listener_->activate();
        client_ = Connection::toSocketPath(socket);
        client_->setEventHandler([](const Object&) {});
        client_->activate();
    }
    ~TransportEchoPeer() {
        client_->cancel();
        listener_->cancel();
        std::lock_guard lock(peers_->mutex);
        for (const auto& peer : peers_->kept) {
            peer->cancel();
        }
    }
    TransportEchoPeer(const TransportEchoPeer&) = delete;
    TransportEchoPeer& operator=(const TransportEchoPeer&) = delete;

    Object roundTrip(const Object& request) { return client_->sendWithReplySync(request); }

private:
    struct Peers {
        std::mutex mutex;
        std::vector<std::shared_ptr<Connection>> kept;
    };
    std::shared_ptr<Peers> peers_ = std::make_shared<Peers>();
    std::unique_ptr<ContainerXPC::Transport::Listener> listener_;
    std::shared_ptr<Connection> client_;
};

} // namespace pallinor::bench
