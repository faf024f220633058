// Helpers for the message layer's tests: an inbox that collects what a handler receives, a keeper for the peers
// a listener hands out, and an echo server. Handlers own the state they write to (a shared_ptr), never a test
// local: cancel() and the end of a connection deliver "Connection invalid" later, on the pool, possibly after the
// test body has ended.
//   Inbox events;
//   connection->setEventHandler(events.handler());
//   EXPECT_TRUE(events.next() == Object::connectionInvalid());
#pragma once

#include "ContainerXPC/Transport/Connection.h"
#include "ContainerXPC/Transport/Listener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ContainerXPC::Transport::test {

class Inbox {
public:
    Connection::Handler handler() const {
        return [state = state_](const Object& object) {
            put(*state, object);
        };
    }
    void put(const Object& object) const { put(*state_, object); }
    // The next object not yet taken; a failure when none arrives in time.
    Object next(std::chrono::seconds within = std::chrono::seconds(120)) const {
        std::unique_lock lock(state_->mutex);
        if (!state_->changed.wait_for(lock, within,
                                      [&] { return state_->taken < state_->objects.size(); })) {
            ADD_FAILURE() << "nothing arrived";
            return {};
        }
        return state_->objects[state_->taken++];
    }
    std::size_t count() const {
        std::lock_guard lock(state_->mutex);
        return state_->objects.size();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Object> objects;
        std::size_t taken = 0;
    };
    static void put(State& state, const Object& object) {
        std::lock_guard lock(state.mutex);
        state.objects.push_back(object);
        state.changed.notify_all();
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A listener handler that gives each new peer the handler `makeHandler(peer)` makes, activates it and keeps it
// open for as long as the listener's handler lives.
class KeptPeers {
public:
    using HandlerMaker = std::function<Connection::Handler(const std::weak_ptr<Connection>&)>;

    Listener::Handler accepting(HandlerMaker makeHandler) const {
        return [state = state_, makeHandler = std::move(makeHandler)](const Object& event) {
            auto peer = event.connectionValue();
            if (!peer) {
                return;
            }
            peer->setEventHandler(makeHandler(peer));
            {
                std::lock_guard lock(state->mutex); // kept before it can deliver, so clear() after a message closes it
                state->peers.push_back(peer);
            }
            peer->activate();
        };
    }
    // Closes every peer kept so far.
    void clear() const {
        std::vector<std::shared_ptr<Connection>> closing;
        {
            std::lock_guard lock(state_->mutex);
            closing.swap(state_->peers);
        }
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::shared_ptr<Connection>> peers;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

using Answer = std::function<Object(const Object& request)>;

// The reply that carries every value of the request back.
inline Object echo(const Object& request) {
    Object reply = Object::dictionary();
    reply.setReplyTarget(request.receivedContext());
    for (const auto& [key, value] : request.entries()) {
        reply.set(key, value);
    }
    return reply;
}

// A listener at a socket path whose peers answer every request with `answer(request)`.
class EchoServer {
public:
    explicit EchoServer(const std::filesystem::path& path, Answer answer = echo,
                        Connection::Duration frameDeadline = Connection::frameDeadline)
        : listener_(Listener::atSocketPath(path)) {
        listener_->setFrameDeadline(frameDeadline);
        auto shared = std::make_shared<const Answer>(std::move(answer));
        listener_->setEventHandler(peers_.accepting([shared](const std::weak_ptr<Connection>& weakPeer) {
            return [shared, weakPeer](const Object& message) {
                auto peer = weakPeer.lock();
                if (peer && message.type() == ObjectType::dictionary && message.receivedContext()->requestId) {
                    peer->send((*shared)(message));
                }
            };
        }));
        listener_->activate();
    }
    ~EchoServer() {
        listener_->cancel();
        peers_.clear();
    }
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

private:
    KeptPeers peers_;
    std::unique_ptr<Listener> listener_;
};

} // namespace ContainerXPC::Transport::test
