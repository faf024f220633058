// ConnectionCore: the state behind a Connection handle, shared with the reactor's watch of its socket so that it
// outlives the handle safely. Internal to the transport: Listener makes peer cores with it.
#pragma once

#include "ContainerXPC/Transport/Connection.h"
#include "ContainerXPC/Transport/Frame.h"
#include "ContainerXPC/Transport/FrameReader.h"
#include "ContainerXPC/Transport/Reactor.h"

#include <chrono>
#include <condition_variable>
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
    // Shared by the calls queued for it: a queued call copies no handler and what it captures.
    using SharedHandler = std::shared_ptr<const Handler>;
    // Who reads the socket now: at most one at a time, since the frame reader and the order are the socket's.
    enum class Reader { none, loop, caller };

    struct Socket {
        Socket(int descriptor, PeerCredentials peer)
            : fd(descriptor)
            , credentials(peer) {
            enlargeSendBuffer(descriptor);
        }
        // Closed on the loop only once it is no longer the core's and nobody writes or reads it.
        pallinor::FileDescriptor fd;
        std::uint64_t watch = 0;
        PeerCredentials credentials;
        // By whoever reads (see `reading`).
        FrameReader reader;
        // The rest under the core's mutex.
        std::deque<EncodedFrame> output;
        std::size_t outputOffset = 0;
        std::size_t waitingBytes = 0;
        // The socket would block: the loop writes what is queued when it can take more, and sends queue behind.
        bool writing = false;
        Reader reading = Reader::none;
        std::uint32_t interest = 0; // the epoll events watched for
        // No longer the core's: it closes once what is queued is written and no caller reads it.
        bool retired = false;
        bool closing = false;
        // Tells a caller reading the socket that it retired; made by the first caller that reads it.
        pallinor::FileDescriptor wake;
        // The reader's progress as its last read left it, for the frame deadline.
        bool partialFrame = false;
        std::uint64_t framesTaken = 0;
        // Ends the socket when a frame begun has not completed in time: made at the first frame that spans
        // reads, armed while one does, and told on the loop.
        pallinor::FileDescriptor frameTimer;
        std::uint64_t frameTimerWatch = 0;
        bool frameTimerArmed = false;
        std::uint64_t framesAtArming = 0;
    };

    // A request's reply goes to its handler, on the loop, or to the caller waiting for it.
    struct Pending {
        Handler handler;
        std::shared_ptr<std::optional<Object>> answer;
        bool expected() const { return handler || answer; }
    };

    using Duration = std::chrono::steady_clock::duration;

    Core(Target kind, std::optional<sockaddr_un> peerAddress);

    static std::shared_ptr<Connection> makePeer(int fd, PeerCredentials credentials,
                                                Duration frameDeadline = Connection::frameDeadline);

    void setEventHandler(Handler handler);
    void activate();
    void send(EncodedFrame frame, Handler reply, Duration connectWithin);
    Object sendWithReplySync(EncodedFrame frame, Duration connectWithin);
    void cancel();

    // Loop side.
    void onReady(const std::shared_ptr<Socket>& socket, std::uint32_t events);
    void onReadable(const std::shared_ptr<Socket>& socket, bool peerClosed);
    // Reads what the socket holds and dispatches its frames; true when the reader owes a drain. Once the peer
    // has closed, a short read no longer means the socket is drained: the end still waits behind the bytes.
    bool readAvailable(const std::shared_ptr<Socket>& socket, bool toTheEnd);
    void onFrameDeadline(const std::shared_ptr<Socket>& socket);
    // False when the socket is done with: failed, or no longer the core's.
    bool parseFrames(const std::shared_ptr<Socket>& socket, bool& drainOwed);
    void flush(const std::shared_ptr<Socket>& socket);
    void fail(const std::shared_ptr<Socket>& socket, Failure failure);

    // Under the mutex.
    void sendLocked(std::unique_lock<std::mutex>& lock, EncodedFrame frame, Pending reply, Duration connectWithin);
    // True once the core has a socket. A service whose socket is not there yet, or not listening yet, or whose
    // backlog is full, is tried again until `connectWithin` has passed; the mutex is left while it waits, and
    // cancel() ends the wait.
    bool connectLocked(std::unique_lock<std::mutex>& lock, Duration connectWithin);
    // Called by whoever reads the socket, after a read: keeps the reader's progress and arms the frame deadline
    // when a frame waits for its rest.
    void noteProgressLocked(const std::shared_ptr<Socket>& socket);
    void armFrameTimerLocked(const std::shared_ptr<Socket>& socket);
    bool watchLocked(const std::shared_ptr<Socket>& socket);
    void setInterestLocked(Socket& socket);
    // Reads the socket on the caller's thread until `answer` is given or the socket retires.
    void readAsCallerLocked(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Socket>& socket,
                            const std::optional<Object>& answer);
    Written writeLocked(Socket& socket);
    void failLocked(const std::shared_ptr<Socket>& socket, Failure failure);
    void closeSocketLocked();
    void closeIfIdleLocked(const std::shared_ptr<Socket>& socket);
    // Queues a handler's call; true when no drain runs or is posted, so that the caller must start one.
    bool queueLocked(SharedHandler handler, const Object& object);
    // Answers a request; true when the caller must start a drain.
    bool replyLocked(Pending& reply, const Object& object);
    void startDrainLocked();
    // Queues it and posts a drain when none runs.
    void deliverLocked(SharedHandler handler, const Object& object);
    void deliverEventLocked(const Object& object);
    void deliverInvalidOnceLocked();
    // Queues the received message's call; true when the caller must drain.
    bool dispatchLocked(const FrameHeader& header, Object body, const PeerCredentials& credentials);
    // Runs the queued calls in order until none is left, on the connection's loop.
    void drain();

    struct Delivery {
        SharedHandler handler;
        Object object;
    };

    std::mutex mutex;
    // Told when a request is answered or a reader stops reading, for the callers waiting for replies.
    std::condition_variable replied;
    const Target target;
    const std::optional<sockaddr_un> address;
    std::weak_ptr<Connection> handle;
    Duration frameDeadline = Connection::frameDeadline;
    // The loop of the connection's sockets, which runs its handlers too: a loop that has just read a message
    // runs the calls it queued itself, the others post a drain.
    Reactor::Loop& loop;
    std::deque<Delivery> deliveries;
    bool delivering = false; // a drain runs or is posted
    SharedHandler eventHandler;
    bool active = false;
    bool final = false;
    bool invalidDelivered = false;
    std::shared_ptr<Socket> socket;
    PeerCredentials lastCredentials;
    std::map<std::uint64_t, Pending> pending;
    std::uint64_t nextRequestId = 1;
};

} // namespace ContainerXPC::Transport
