// Listener: accepts the peers of one service, socket path or anonymous endpoint, the stand-in for an XPC
// listener connection. Its event handler receives each new peer as a connection object (set the peer's handler,
// then activate it) and, at the end, the connection-invalid error once. A service listener replaces a stale
// socket, turns invalid when another server is live, and unlinks its socket when cancelled; cancelling spares
// the peers already handed out. An anonymous listener listens in the abstract namespace under a random 128-bit
// name that its endpoint object carries, and drops every peer of another user. Thread-safe; destroying the
// listener cancels it.
//   auto listener = Listener::anonymous();
//   listener->setEventHandler([](const Object& event) { if (auto peer = event.connectionValue()) ... });
//   listener->activate();
//   request.set("progressUpdateEndpoint", listener->endpoint());
#pragma once

#include "ContainerXPC/Transport/Connection.h"
#include "ContainerXPC/Transport/XPCObject.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace ContainerXPC::Transport {

class Listener {
public:
    using Handler = std::function<void(const Object&)>;
    struct Core;

    static std::unique_ptr<Listener> forService(const std::string& name);
    static std::unique_ptr<Listener> atSocketPath(const std::filesystem::path& path);
    static std::unique_ptr<Listener> anonymous();

    explicit Listener(std::shared_ptr<Core> core);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    void setEventHandler(Handler handler);
    void activate();
    void cancel();
    // The time within which a frame of a peer accepted from now on must be whole (Connection::frameDeadline).
    void setFrameDeadline(Connection::Duration deadline);
    // The endpoint of an anonymous listener; none for the others.
    Object endpoint() const;

private:
    std::shared_ptr<Core> core_;
};

} // namespace ContainerXPC::Transport
