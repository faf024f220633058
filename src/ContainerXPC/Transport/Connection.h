// Connection: one stream-socket connection of the message layer, the stand-in for an XPC connection. A client
// connection names a service (its socket in the service directory), a socket path or an anonymous endpoint and
// connects at its first send; a peer connection is handed out by a Listener. Messages are dictionaries sent
// one-way or with a reply handler; the event handler receives incoming messages and the connection errors.
// Every handler runs on the connection's reactor thread, one at a time, so a connection's events keep their order;
// each reply handler runs exactly once (with the reply or an error object). The layer has no response time-outs,
// but a service client finds its service within a connect window (see send), and a frame that does not complete
// within `frameDeadline` of its first bytes ends its connection as a malformed frame does.
// Errors: a service client that cannot connect gives "interrupted" to the request and the event handler and tries
// again at its next send; an endpoint that cannot be reached is invalid for good; EOF, a reset or a protocol
// error gives "interrupted" to pending handlers and the event handler, and a service client connects again at
// its next send;
// peer and endpoint connections end "invalid" at EOF. cancel() gives "invalid" to pending handlers, to the event
// handler (once) and to later sends; what was sent before it is still written, then the socket closes.
// Destroying the connection cancels it. Thread-safe.
//   auto connection = Connection::toService("div.azeva.ririzurud.apiserver");
//   connection->setEventHandler([](const Object&) {});
//   connection->activate();
//   connection->sendWithReply(request, [](const Object& reply) { ... });
//   const Object reply = connection->sendWithReplySync(request);
#pragma once

#include "ContainerXPC/Transport/XPCObject.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

namespace ContainerXPC::Transport {

class Connection {
public:
    using Handler = std::function<void(const Object&)>;
    using Duration = std::chrono::steady_clock::duration;
    struct Core;

    // How long a send of a service client tries again to connect while the service's socket is not there or
    // not listening yet (a service that is starting) or its backlog is full, unless a shorter time is given.
    static constexpr Duration connectWindow = std::chrono::seconds(1);
    // A frame whose first bytes have come must be whole within this time.
    static constexpr Duration frameDeadline = std::chrono::seconds(10);

    static std::shared_ptr<Connection> toService(const std::string& name);
    static std::shared_ptr<Connection> toSocketPath(const std::filesystem::path& path);
    // `endpoint` is an endpoint object; any other object gives a connection that is invalid at once.
    static std::shared_ptr<Connection> toEndpoint(const Object& endpoint);

    explicit Connection(std::shared_ptr<Core> core);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setEventHandler(Handler handler);
    void activate();
    // One-way; a reply dictionary made from a received request answers that request. The message is encoded
    // here, so later changes to it do not travel, and written here too while nothing waits to be written before
    // it (what the socket cannot take yet is left to the reactor). Throws FrameError for a message that cannot
    // travel. A service client connects at its first send (or its first after an
    // interruption), on the caller's thread: a send may block for up to its connect window (`connectWithin`),
    // never under a lock that cancel() needs.
    void send(const Object& message);
    void sendWithReply(const Object& message, Handler reply, Duration connectWithin = connectWindow);
    // Blocks until the reply and returns it, or the error object that ended the request. While no reactor thread
    // reads the socket the caller reads it itself, so the reply wakes it directly, and writes what its request
    // has left; other messages it reads go to their handlers on the reactor, in order. So it may be called from a
    // handler of the same connection too: the loop that runs the handler is then the one waiting, and the caller
    // does its part. Throws FrameError like send().
    Object sendWithReplySync(const Object& message, Duration connectWithin = connectWindow);
    void cancel();

    // The peer's process and effective user (SO_PEERCRED) of the current or last socket; 0 before any.
    pid_t remotePid() const;
    uid_t remoteEuid() const;

    const std::shared_ptr<Core>& core() const { return core_; }

private:
    std::shared_ptr<Core> core_;
};

} // namespace ContainerXPC::Transport
