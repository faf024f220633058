// ConnectionCore: the state behind a Connection handle, shared with the reactor's pending waits so that they
// outlive the handle safely. Internal to the transport: Listener makes peer cores with it.
#pragma once

#include "ContainerXPC/Transport/Connection.h"
#include "ContainerXPC/Transport/Frame.h"
#include "ContainerXPC/Transport/FrameReader.h"
#include "ContainerXPC/Transport/Reactor.h"

#include <asio/posix/stream_descriptor.hpp>

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <sys/un.h>

namespace ContainerXPC::Transport {

struct PeerCredentials {
    pid_t pid = 0;
    uid_t euid = 0;
};

// SO_PEERCRED of a connected socket.
PeerCredentials peerCredentials(int fd);
// Lets a connected socket hold a large message in flight: it then crosses in a few writes, not in many of the
// default size, each a wait on the reactor at both ends. The kernel caps it at net.core.wmem_max.
void enlargeSendBuffer(int fd);

// An abstract-namespace address for an endpoint name, or none when the name does not fit.
std::optional<sockaddr_un> endpointAddress(const std::string& name);
std::optional<sockaddr_un> pathAddress(const std::filesystem::path& path);
socklen_t addressLength(const sockaddr_un& address);

struct Connection::Core : std::enable_shared_from_this<Connection::Core> {
    enum class Target { service, endpoint, peer };
    enum class Failure { endOfStream, broken };
    enum class Written { all, blocked, failed };

    struct Socket {
        Socket(asio::io_context& io, int fd, PeerCredentials peer)
            : descriptor(io, fd)
            , credentials(peer)
            , strand(asio::make_strand(io)) {
            enlargeSendBuffer(fd);
        }
        asio::posix::stream_descriptor descriptor;
        PeerCredentials credentials;
        // The descriptor's waits, reads, the reactor's writes and its close, one at a time. A send writes on
        // its caller's thread too, under the core's mutex, while the socket is still the core's: it is closed
        // only after it stopped being that.
        Reactor::Strand strand;
        // Reading, on the strand only.
        FrameReader reader;
        // Writing, under the core's mutex.
        std::deque<EncodedFrame> output;
        std::size_t outputOffset = 0;
        std::size_t waitingBytes = 0;
        // The socket would block: a flush on the strand writes what is queued, and sends queue behind it.
        bool writing = false;
        // Closed by the connection with frames still to write: they are written first, then the socket closes.
        bool draining = false;
    };

    Core(Target kind, std::optional<sockaddr_un> peerAddress);

    static std::shared_ptr<Connection> makePeer(int fd, PeerCredentials credentials);

    void setEventHandler(Handler handler);
    void activate();
    void send(EncodedFrame frame, Handler reply);
    void cancel();

    // Reactor side.
    void startReading(const std::shared_ptr<Socket>& socket);
    void onReadable(const std::shared_ptr<Socket>& socket);
    // False when the socket is done with: failed, or no longer the core's.
    bool parseFrames(const std::shared_ptr<Socket>& socket);
    void flush(const std::shared_ptr<Socket>& socket);
    void fail(const std::shared_ptr<Socket>& socket, Failure failure);

    // Under the mutex.
    bool connectLocked();
    Written writeLocked(Socket& socket);
    void failLocked(const std::shared_ptr<Socket>& socket, Failure failure);
    void closeSocketLocked();
    // Queues a handler's call; true when no drain runs or is posted, so that the caller must start one.
    bool queueLocked(const Handler& handler, const Object& object);
    // Queues it and posts a drain when none runs.
    void deliverLocked(const Handler& handler, const Object& object);
    void deliverEventLocked(const Object& object);
    void deliverInvalidOnceLocked();
    // Queues the received message's call; true when the caller must drain.
    bool dispatchLocked(const FrameHeader& header, Object body, const PeerCredentials& credentials);
    // Runs the queued calls in order until none is left, on the connection's reactor thread.
    void drain();

    struct Delivery {
        Handler handler;
        Object object;
    };

    std::mutex mutex;
    const Target target;
    const std::optional<sockaddr_un> address;
    std::weak_ptr<Connection> handle;
    // The reactor thread of the connection's sockets, which runs its handlers too: a thread that has just read
    // a message runs the calls it queued itself, the others post a drain.
    asio::io_context& io;
    std::deque<Delivery> deliveries;
    bool delivering = false; // a drain runs or is posted
    Handler eventHandler;
    bool active = false;
    bool final = false;
    bool invalidDelivered = false;
    std::shared_ptr<Socket> socket;
    PeerCredentials lastCredentials;
    std::map<std::uint64_t, Handler> pending;
    std::uint64_t nextRequestId = 1;
};

} // namespace ContainerXPC::Transport
