#include "ContainerXPC/Transport/ConnectionCore.h"

#include "ContainerXPC/Transport/ServiceDirectory.h"

#include <array>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ContainerXPC::Transport {
namespace {

// A peer that lets more than this wait for it is not reading: it is dropped as interrupted.
constexpr std::size_t maximumWaitingBytes = std::size_t{256} << 20;
// The pieces one write gathers: a frame has few unless it shares many large data values.
constexpr std::size_t maximumGather = 64;

} // namespace

PeerCredentials peerCredentials(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return {};
    }
    return {credentials.pid, credentials.uid};
}

void enlargeSendBuffer(int fd) {
    constexpr int size = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size); // best effort: the default still works
}

socklen_t addressLength(const sockaddr_un& address) {
    if (address.sun_path[0] == '\0') { // abstract: the name's bytes exactly, no terminator
        return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + std::strlen(address.sun_path + 1));
    }
    return static_cast<socklen_t>(sizeof(sockaddr_un));
}

std::optional<sockaddr_un> endpointAddress(const std::string& name) {
    const std::string abstractName = "pallinor-xpc-" + name;
    sockaddr_un address{};
    if (name.empty() || name.find('\0') != std::string::npos || abstractName.size() + 1 >= sizeof address.sun_path) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, abstractName.data(), abstractName.size());
    return address;
}

std::optional<sockaddr_un> pathAddress(const std::filesystem::path& path) {
    sockaddr_un address{};
    if (path.empty() || path.native().size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    return address;
}

// The handle.

namespace {
std::shared_ptr<Connection> makeConnection(Connection::Core::Target target, std::optional<sockaddr_un> address) {
    auto core = std::make_shared<Connection::Core>(target, address);
    auto connection = std::make_shared<Connection>(core);
    core->handle = connection;
    return connection;
}
} // namespace

std::shared_ptr<Connection> Connection::toService(const std::string& name) {
    const auto path = serviceSocketPath(name);
    return makeConnection(Core::Target::service, path ? pathAddress(*path) : std::nullopt);
}

std::shared_ptr<Connection> Connection::toSocketPath(const std::filesystem::path& path) {
    return makeConnection(Core::Target::service, pathAddress(path));
}

std::shared_ptr<Connection> Connection::toEndpoint(const Object& endpoint) {
    const bool isEndpoint = endpoint.type() == ObjectType::endpoint;
    return makeConnection(Core::Target::endpoint, isEndpoint ? endpointAddress(endpoint.endpointName()) : std::nullopt);
}

Connection::Connection(std::shared_ptr<Core> core)
    : core_(std::move(core)) {}
Connection::~Connection() {
    core_->cancel();
}

void Connection::setEventHandler(Handler handler) {
    core_->setEventHandler(std::move(handler));
}
void Connection::activate() {
    core_->activate();
}

void Connection::send(const Object& message) {
    const auto& target = message.replyTarget();
    const bool isReply = target && target->requestId;
    core_->send(encodeFrame(isReply ? FrameKind::reply : FrameKind::oneWay, isReply ? *target->requestId : 0, message),
                nullptr, connectWindow);
}

void Connection::sendWithReply(const Object& message, Handler reply, Duration connectWithin) {
    core_->send(encodeFrame(FrameKind::request, 0, message), std::move(reply), connectWithin);
}

Object Connection::sendWithReplySync(const Object& message, Duration connectWithin) {
    return core_->sendWithReplySync(encodeFrame(FrameKind::request, 0, message), connectWithin);
}

void Connection::cancel() {
    core_->cancel();
}

pid_t Connection::remotePid() const {
    std::lock_guard lock(core_->mutex);
    return core_->lastCredentials.pid;
}
uid_t Connection::remoteEuid() const {
    std::lock_guard lock(core_->mutex);
    return core_->lastCredentials.euid;
}

// The core.

Connection::Core::Core(Target kind, std::optional<sockaddr_un> peerAddress)
    : target(kind)
    , address(peerAddress)
    , loop(Reactor::shared().loop()) {}

std::shared_ptr<Connection> Connection::Core::makePeer(int fd, PeerCredentials credentials, Duration frameDeadline) {
    auto connection = makeConnection(Target::peer, std::nullopt);
    auto& core = *connection->core();
    core.frameDeadline = frameDeadline;
    core.socket = std::make_shared<Socket>(fd, credentials);
    core.lastCredentials = credentials;
    return connection;
}

void Connection::Core::setEventHandler(Handler handler) {
    std::lock_guard lock(mutex);
    eventHandler = handler ? std::make_shared<const Handler>(std::move(handler)) : nullptr;
}

void Connection::Core::activate() {
    std::lock_guard lock(mutex);
    if (active) {
        return;
    }
    active = true;
    if (target == Target::peer && socket) {
        if (!watchLocked(socket)) {
            failLocked(socket, Failure::broken);
        }
    } else if (target != Target::peer && !address) {
        final = true; // a bad name or a path that does not fit: invalid at once
        deliverInvalidOnceLocked();
    }
}

void Connection::Core::send(EncodedFrame frame, Handler reply, Duration connectWithin) {
    std::unique_lock lock(mutex);
    sendLocked(lock, std::move(frame), {std::move(reply), nullptr}, connectWithin);
}

Object Connection::Core::sendWithReplySync(EncodedFrame frame, Duration connectWithin) {
    auto answer = std::make_shared<std::optional<Object>>();
    std::unique_lock lock(mutex);
    sendLocked(lock, std::move(frame), {nullptr, answer}, connectWithin);
    while (!*answer) {
        // While the request is pending its socket is the core's: a failure answers it.
        if (const auto current = socket; current && current->reading == Reader::none) {
            readAsCallerLocked(lock, current, *answer);
        } else {
            replied.wait(lock);
        }
    }
    return std::move(**answer);
}

void Connection::Core::readAsCallerLocked(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Socket>& s,
                                          const std::optional<Object>& answer) {
    if (!s->wake.isOpen()) {
        s->wake = pallinor::FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!s->wake.isOpen()) {
            replied.wait(lock); // out of descriptors: the loop reads it
            return;
        }
    }
    s->reading = Reader::caller;
    setInterestLocked(*s);
    while (!answer && !s->retired) {
        // What the request has left to write is written here too: the loop that would may be this very thread,
        // in a handler of this connection.
        const short out = s->writing ? POLLOUT : 0;
        lock.unlock();
        std::array<pollfd, 2> ready{{{s->fd.get(), static_cast<short>(POLLIN | out), 0}, {s->wake.get(), POLLIN, 0}}};
        const bool polled = ::poll(ready.data(), ready.size(), -1) > 0;
        if (polled && (ready[0].revents & POLLOUT)) {
            flush(s);
        }
        const bool drainOwed = polled && (ready[0].revents & ~POLLOUT) != 0 && readAvailable(s, false);
        lock.lock();
        noteProgressLocked(s);
        if (drainOwed) {
            startDrainLocked(); // what else it read runs on the loop, in order, and without waiting for the reply
        }
    }
    s->reading = Reader::none;
    if (s->retired) {
        closeIfIdleLocked(s);
    } else {
        setInterestLocked(*s); // the loop reads it again, and at once if something is already waiting
    }
    replied.notify_all(); // another waiting caller may read it now
}

void Connection::Core::sendLocked(std::unique_lock<std::mutex>& lock, EncodedFrame frame, Pending reply,
                                  Duration connectWithin) {
    if (!connectLocked(lock, connectWithin)) {
        // A service client that found no service may find it at its next send: only the others end for good.
        const Object& error = final ? Object::connectionInvalid() : Object::connectionInterrupted();
        if (reply.expected() && replyLocked(reply, error)) {
            startDrainLocked();
        }
        return;
    }
    if (reply.expected()) {
        const std::uint64_t id = nextRequestId++;
        for (std::size_t i = 0; i < 8; ++i) {
            frame.bytes[8 + i] = static_cast<std::uint8_t>(id >> (8 * i));
        }
        pending.emplace(id, std::move(reply));
    }
    const auto current = socket;
    current->waitingBytes += frame.size();
    if (current->waitingBytes > maximumWaitingBytes) {
        failLocked(current, Failure::broken);
        return;
    }
    current->output.push_back(std::move(frame));
    if (current->writing) {
        return; // behind the frames the loop is still to write
    }
    // Nothing waits: written here on the caller's thread, and only what would block goes to the loop.
    switch (writeLocked(*current)) {
    case Written::all:
        return;
    case Written::blocked:
        current->writing = true;
        setInterestLocked(*current);
        return;
    case Written::failed:
        failLocked(current, Failure::broken);
        return;
    }
}

namespace {
// The errors of a connect that a service which is starting, or busy, gives: its socket is not there yet, is
// bound but not listening yet, or its backlog is full.
bool connectMayWork(Connection::Core::Target target, int error) {
    return error == EAGAIN ||
           (target == Connection::Core::Target::service && (error == ENOENT || error == ECONNREFUSED));
}
} // namespace

bool Connection::Core::connectLocked(std::unique_lock<std::mutex>& lock, Duration connectWithin) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + connectWithin;
    Duration pause = 1ms;
    for (;;) {
        if (socket) {
            return true; // another send connected while this one waited
        }
        if (final) {
            return false;
        }
        if (target == Target::peer || !address) {
            final = true;
            deliverInvalidOnceLocked();
            return false;
        }
        // Non-blocking: a Unix socket connects at once or says why not, so the mutex is never held for long.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            deliverEventLocked(Object::connectionInterrupted());
            return false; // out of descriptors: this send fails, a later one may connect
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), addressLength(*address)) == 0) {
            lastCredentials = peerCredentials(fd);
            auto connected = std::make_shared<Socket>(fd, lastCredentials);
            if (!watchLocked(connected)) {
                deliverEventLocked(Object::connectionInterrupted());
                return false; // closed with it; a later send may connect
            }
            socket = std::move(connected);
            return true;
        }
        const int error = errno;
        ::close(fd);
        const auto now = std::chrono::steady_clock::now();
        if (!connectMayWork(target, error) || now >= deadline) {
            if (target == Target::service) {
                deliverEventLocked(Object::connectionInterrupted());
            } else {
                final = true;
                deliverInvalidOnceLocked();
            }
            return false;
        }
        // cancel() wakes it; a send that connected meanwhile is seen above.
        replied.wait_for(lock, std::min(pause, deadline - now));
        pause = std::min<Duration>(pause * 2, 50ms);
    }
}

namespace {
// EPOLLIN unless a caller reads it; EPOLLOUT only while the loop has something to write, or it would wake the
// loop at every read of the peer's.
std::uint32_t interestOf(const Connection::Core::Socket& s) {
    const std::uint32_t in = EPOLLIN | EPOLLRDHUP;
    const std::uint32_t out = EPOLLOUT;
    return (s.reading == Connection::Core::Reader::caller ? 0 : in) | (s.writing ? out : 0);
}
} // namespace

bool Connection::Core::watchLocked(const std::shared_ptr<Socket>& s) {
    s->interest = interestOf(*s);
    s->watch = loop.watch(s->fd.get(), s->interest,
                          [self = shared_from_this(), s](std::uint32_t events) { self->onReady(s, events); });
    return s->watch != 0;
}

void Connection::Core::setInterestLocked(Socket& s) {
    const std::uint32_t interest = interestOf(s);
    // Unwatched yet (a peer not activated), it is watched for what it needs at activation.
    if (interest != s.interest && s.watch != 0 && !s.closing) {
        s.interest = interest;
        loop.modify(s.fd.get(), s.watch, interest);
    }
}

void Connection::Core::cancel() {
    std::lock_guard lock(mutex);
    final = true;
    replied.notify_all(); // a send waiting to connect again gives up
    closeSocketLocked();
    for (auto& [id, reply] : pending) {
        if (replyLocked(reply, Object::connectionInvalid())) {
            startDrainLocked();
        }
    }
    pending.clear();
    deliverInvalidOnceLocked();
}

void Connection::Core::closeSocketLocked() {
    if (auto closing = std::exchange(socket, nullptr)) {
        closing->retired = true;
        if (closing->reading == Reader::caller) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t ignored = ::write(closing->wake.get(), &one, sizeof one);
        }
        closeIfIdleLocked(closing);
    }
}

void Connection::Core::closeIfIdleLocked(const std::shared_ptr<Socket>& s) {
    // A message sent just before the end still leaves: the loop's flush closes it once written.
    if (!s->retired || s->writing || s->reading == Reader::caller || s->closing) {
        return;
    }
    s->closing = true;
    loop.post([s, &loop = loop] {
        loop.unwatch(s->watch);
        loop.unwatch(s->frameTimerWatch);
        s->fd.reset();
        s->wake.reset();
        s->frameTimer.reset();
    });
}

bool Connection::Core::queueLocked(SharedHandler handler, const Object& object) {
    if (!handler) {
        return false;
    }
    deliveries.push_back({std::move(handler), object});
    return !std::exchange(delivering, true);
}

bool Connection::Core::replyLocked(Pending& reply, const Object& object) {
    if (reply.answer) {
        *reply.answer = object;
        replied.notify_all();
        return false;
    }
    // Answered once: the pending entry goes, so its handler moves to the call.
    return reply.handler && queueLocked(std::make_shared<const Handler>(std::move(reply.handler)), object);
}

void Connection::Core::startDrainLocked() {
    loop.post([self = shared_from_this()] { self->drain(); });
}

void Connection::Core::deliverLocked(SharedHandler handler, const Object& object) {
    if (queueLocked(std::move(handler), object)) {
        startDrainLocked();
    }
}

void Connection::Core::drain() {
    for (;;) {
        Delivery delivery;
        {
            std::lock_guard lock(mutex);
            if (deliveries.empty()) {
                delivering = false;
                return;
            }
            delivery = std::move(deliveries.front());
            deliveries.pop_front();
        }
        try {
            (*delivery.handler)(delivery.object);
        } catch (...) {
            // A handler's failure is its own; it must not end a reactor thread.
        }
    }
}

void Connection::Core::deliverEventLocked(const Object& object) {
    deliverLocked(eventHandler, object);
}

void Connection::Core::deliverInvalidOnceLocked() {
    if (!invalidDelivered) {
        invalidDelivered = true;
        deliverEventLocked(Object::connectionInvalid());
    }
}

void Connection::Core::fail(const std::shared_ptr<Socket>& failed, Failure failure) {
    std::lock_guard lock(mutex);
    failLocked(failed, failure);
}

void Connection::Core::failLocked(const std::shared_ptr<Socket>& failed, Failure failure) {
    if (socket != failed) {
        return; // an old socket, already replaced or closed
    }
    closeSocketLocked();
    const bool ends = target != Target::service; // only a service client connects again
    const bool ordinaryEnd = ends && failure == Failure::endOfStream;
    const Object& error = ordinaryEnd ? Object::connectionInvalid() : Object::connectionInterrupted();
    for (auto& [id, reply] : pending) {
        if (replyLocked(reply, error)) {
            startDrainLocked();
        }
    }
    pending.clear();
    if (ordinaryEnd) {
        final = true;
        deliverInvalidOnceLocked();
        return;
    }
    deliverEventLocked(error);
    if (ends) {
        final = true;
        invalidDelivered = true; // the peer is gone for good; its end was told as the interruption
    }
}

// Loop side.

void Connection::Core::onReady(const std::shared_ptr<Socket>& s, std::uint32_t events) {
    if (events & (EPOLLOUT | EPOLLERR | EPOLLHUP)) {
        flush(s);
    }
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP)) {
        onReadable(s, (events & (EPOLLRDHUP | EPOLLERR | EPOLLHUP)) != 0);
    }
}

void Connection::Core::onReadable(const std::shared_ptr<Socket>& s, bool peerClosed) {
    {
        std::lock_guard lock(mutex);
        if (s->retired || s->reading != Reader::none) {
            return; // a caller reads it, and hands it back with what it leaves
        }
        s->reading = Reader::loop;
    }
    const bool drainOwed = readAvailable(s, peerClosed);
    {
        std::lock_guard lock(mutex);
        noteProgressLocked(s);
        s->reading = Reader::none;
    }
    replied.notify_all(); // a caller waiting for its reply may read it now
    if (drainOwed) {
        drain(); // the messages' handlers, on this thread now that it has read them
    }
}

bool Connection::Core::readAvailable(const std::shared_ptr<Socket>& s, bool toTheEnd) {
    alignas(cmsghdr) char control[CMSG_SPACE(maximumFrameDescriptors * sizeof(int))];
    bool drainOwed = false;
    for (;;) {
        const std::span<std::uint8_t> room = s->reader.room();
        iovec vector{room.data(), room.size()};
        msghdr header{};
        header.msg_iov = &vector;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t count = ::recvmsg(s->fd.get(), &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return drainOwed;
        }
        if (count < 0) {
            fail(s, Failure::broken);
            return drainOwed;
        }
        s->reader.received(static_cast<std::size_t>(count));
        bool descriptors = false;
        for (cmsghdr* message = CMSG_FIRSTHDR(&header); message; message = CMSG_NXTHDR(&header, message)) {
            if (message->cmsg_level == SOL_SOCKET && message->cmsg_type == SCM_RIGHTS) {
                descriptors = true;
                const std::size_t fds = (message->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (std::size_t i = 0; i < fds; ++i) {
                    int fd;
                    std::memcpy(&fd, CMSG_DATA(message) + i * sizeof(int), sizeof fd);
                    s->reader.receivedDescriptor(pallinor::FileDescriptor(fd));
                }
            }
        }
        if (header.msg_flags & MSG_CTRUNC) {
            fail(s, Failure::broken);
            return drainOwed;
        }
        if (!parseFrames(s, drainOwed)) {
            return drainOwed;
        }
        if (count == 0) {
            fail(s, Failure::endOfStream);
            return drainOwed;
        }
        // A stream read stops short only when the socket is drained or after bytes that carried descriptors.
        // Drained, the next bytes are a new edge; otherwise more may wait without one, so read on.
        if (static_cast<std::size_t>(count) < room.size() && !descriptors && !toTheEnd) {
            return drainOwed;
        }
    }
}

void Connection::Core::noteProgressLocked(const std::shared_ptr<Socket>& s) {
    s->partialFrame = s->reader.partial();
    s->framesTaken = s->reader.framesTaken();
    if (s->partialFrame && !s->frameTimerArmed && !s->retired) {
        armFrameTimerLocked(s);
    }
}

void Connection::Core::armFrameTimerLocked(const std::shared_ptr<Socket>& s) {
    if (!s->frameTimer.isOpen()) {
        s->frameTimer = pallinor::FileDescriptor(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
        if (!s->frameTimer.isOpen()) {
            return; // out of descriptors: the frame goes unwatched, and the next read tries again
        }
        s->frameTimerWatch = loop.watch(s->frameTimer.get(), EPOLLIN,
                                        [self = shared_from_this(), s](std::uint32_t) { self->onFrameDeadline(s); });
    }
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(frameDeadline).count();
    itimerspec expiry{};
    expiry.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
    expiry.it_value.tv_nsec = static_cast<long>(std::max<std::int64_t>(nanoseconds % 1'000'000'000, 1));
    if (s->frameTimerWatch != 0 && ::timerfd_settime(s->frameTimer.get(), 0, &expiry, nullptr) == 0) {
        s->frameTimerArmed = true;
        s->framesAtArming = s->framesTaken;
    }
}

void Connection::Core::onFrameDeadline(const std::shared_ptr<Socket>& s) {
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t ignored = ::read(s->frameTimer.get(), &expirations, sizeof expirations);
    // What has come meanwhile counts: a loop busy in a long handler may not have read it yet.
    onReadable(s, false);
    std::lock_guard lock(mutex);
    s->frameTimerArmed = false;
    if (s->retired || !s->partialFrame) {
        return;
    }
    if (s->framesTaken != s->framesAtArming) {
        armFrameTimerLocked(s); // frames came meanwhile: the one waiting now gets its own time
        return;
    }
    failLocked(s, Failure::broken);
}

bool Connection::Core::parseFrames(const std::shared_ptr<Socket>& s, bool& drainOwed) {
    try {
        while (auto frame = s->reader.next()) {
            std::lock_guard lock(mutex);
            if (socket != s) {
                return false;
            }
            drainOwed = dispatchLocked(frame->header, std::move(frame->body), s->credentials) || drainOwed;
        }
    } catch (const FrameError&) {
        fail(s, Failure::broken);
        return false;
    }
    return true;
}

bool Connection::Core::dispatchLocked(const FrameHeader& header, Object body, const PeerCredentials& credentials) {
    auto context = std::make_shared<ReceivedContext>();
    context->connection = handle;
    context->peerPid = credentials.pid;
    context->peerEuid = credentials.euid;
    if (header.kind == FrameKind::request) {
        context->requestId = header.requestId;
    }
    body.setReceivedContext(std::move(context));
    if (header.kind != FrameKind::reply) {
        return queueLocked(eventHandler, body);
    }
    const auto found = pending.find(header.requestId);
    if (found == pending.end()) {
        return false; // a stray reply: its request was already answered or never asked
    }
    const bool mustDrain = replyLocked(found->second, body);
    pending.erase(found);
    return mustDrain;
}

void Connection::Core::flush(const std::shared_ptr<Socket>& s) {
    std::lock_guard lock(mutex);
    if (!s->writing || s->closing) {
        return;
    }
    switch (writeLocked(*s)) {
    case Written::blocked:
        return; // the next EPOLLOUT edge goes on
    case Written::failed:
        s->writing = false;
        if (socket == s) {
            failLocked(s, Failure::broken);
        } else {
            closeIfIdleLocked(s);
        }
        return;
    case Written::all:
        s->writing = false;
        if (s->retired) {
            closeIfIdleLocked(s);
        } else {
            setInterestLocked(*s);
        }
        return;
    }
}

Connection::Core::Written Connection::Core::writeLocked(Socket& s) {
    while (!s.output.empty()) {
        EncodedFrame& frame = s.output.front();
        std::array<iovec, maximumGather> vectors;
        msghdr header{};
        header.msg_iov = vectors.data();
        header.msg_iovlen = frame.gather(s.outputOffset, vectors);
        alignas(cmsghdr) char control[CMSG_SPACE(maximumFrameDescriptors * sizeof(int))];
        const bool withDescriptors = s.outputOffset == 0 && !frame.descriptors.empty();
        if (withDescriptors) {
            header.msg_control = control;
            header.msg_controllen = CMSG_SPACE(frame.descriptors.size() * sizeof(int));
            cmsghdr* message = CMSG_FIRSTHDR(&header);
            message->cmsg_level = SOL_SOCKET;
            message->cmsg_type = SCM_RIGHTS;
            message->cmsg_len = CMSG_LEN(frame.descriptors.size() * sizeof(int));
            for (std::size_t i = 0; i < frame.descriptors.size(); ++i) {
                const int fd = frame.descriptors[i].get();
                std::memcpy(CMSG_DATA(message) + i * sizeof(int), &fd, sizeof fd);
            }
        }
        const ssize_t count = ::sendmsg(s.fd.get(), &header, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return Written::blocked;
        }
        if (count < 0) {
            return Written::failed;
        }
        if (withDescriptors) {
            frame.descriptors.clear(); // the peer has its own copies now
        }
        s.outputOffset += static_cast<std::size_t>(count);
        s.waitingBytes -= static_cast<std::size_t>(count);
        if (s.outputOffset == frame.size()) {
            s.output.pop_front();
            s.outputOffset = 0;
        }
    }
    return Written::all;
}

} // namespace ContainerXPC::Transport
