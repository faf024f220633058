#include "ContainerXPC/Transport/ConnectionCore.h"

#include "ContainerXPC/Transport/ServiceDirectory.h"

#include <asio/bind_executor.hpp>
#include <asio/post.hpp>

#include <array>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
                nullptr);
}

void Connection::sendWithReply(const Object& message, Handler reply) {
    core_->send(encodeFrame(FrameKind::request, 0, message), std::move(reply));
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
    , io(Reactor::shared().context()) {}

std::shared_ptr<Connection> Connection::Core::makePeer(int fd, PeerCredentials credentials) {
    auto connection = makeConnection(Target::peer, std::nullopt);
    auto& core = *connection->core();
    core.socket = std::make_shared<Socket>(core.io, fd, credentials);
    core.lastCredentials = credentials;
    return connection;
}

void Connection::Core::setEventHandler(Handler handler) {
    std::lock_guard lock(mutex);
    eventHandler = std::move(handler);
}

void Connection::Core::activate() {
    std::lock_guard lock(mutex);
    if (active) {
        return;
    }
    active = true;
    if (target == Target::peer && socket) {
        asio::post(socket->strand, [self = shared_from_this(), s = socket] { self->startReading(s); });
    } else if (target != Target::peer && !address) {
        final = true; // a bad name or a path that does not fit: invalid at once
        deliverInvalidOnceLocked();
    }
}

void Connection::Core::send(EncodedFrame frame, Handler reply) {
    std::lock_guard lock(mutex);
    if (final || !connectLocked()) {
        if (reply) {
            deliverLocked(reply, Object::connectionInvalid());
        }
        return;
    }
    if (reply) {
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
        return; // behind the frames the strand's flush is still to write
    }
    // Nothing waits: written here on the caller's thread, and only what would block goes to the reactor.
    switch (writeLocked(*current)) {
    case Written::all:
        return;
    case Written::blocked:
        current->writing = true;
        asio::post(current->strand, [self = shared_from_this(), current] { self->flush(current); });
        return;
    case Written::failed:
        failLocked(current, Failure::broken);
        return;
    }
}

bool Connection::Core::connectLocked() {
    if (socket) {
        return true;
    }
    if (target == Target::peer || !address) {
        final = true;
        deliverInvalidOnceLocked();
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false; // out of descriptors: this send fails, a later one may connect
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), addressLength(*address)) != 0) {
        ::close(fd);
        final = true;
        deliverInvalidOnceLocked();
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    lastCredentials = peerCredentials(fd);
    socket = std::make_shared<Socket>(io, fd, lastCredentials);
    asio::post(socket->strand, [self = shared_from_this(), s = socket] { self->startReading(s); });
    return true;
}

void Connection::Core::cancel() {
    std::lock_guard lock(mutex);
    final = true;
    closeSocketLocked();
    for (auto& [id, handler] : pending) {
        deliverLocked(handler, Object::connectionInvalid());
    }
    pending.clear();
    deliverInvalidOnceLocked();
}

void Connection::Core::closeSocketLocked() {
    if (auto closing = std::exchange(socket, nullptr)) {
        if (closing->writing) {
            closing->draining = true; // a message sent just before the end still leaves; flush() closes it
            return;
        }
        asio::post(closing->strand, [closing] {
            std::error_code ignored;
            closing->descriptor.close(ignored);
        });
    }
}

bool Connection::Core::queueLocked(const Handler& handler, const Object& object) {
    if (!handler) {
        return false;
    }
    deliveries.push_back({handler, object});
    return !std::exchange(delivering, true);
}

void Connection::Core::deliverLocked(const Handler& handler, const Object& object) {
    if (queueLocked(handler, object)) {
        asio::post(io, [self = shared_from_this()] { self->drain(); });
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
            delivery.handler(delivery.object);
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
    for (auto& [id, handler] : pending) {
        deliverLocked(handler, error);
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

// Reactor side.

void Connection::Core::startReading(const std::shared_ptr<Socket>& s) {
    s->descriptor.async_wait(asio::posix::stream_descriptor::wait_read,
                             asio::bind_executor(s->strand, [self = shared_from_this(), s](const std::error_code& error) {
                                 if (!error) {
                                     self->onReadable(s);
                                 }
                             }));
}

void Connection::Core::onReadable(const std::shared_ptr<Socket>& s) {
    alignas(cmsghdr) char control[CMSG_SPACE(maximumFrameDescriptors * sizeof(int))];
    for (;;) {
        const std::span<std::uint8_t> room = s->reader.room();
        iovec vector{room.data(), room.size()};
        msghdr header{};
        header.msg_iov = &vector;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t count = ::recvmsg(s->descriptor.native_handle(), &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        if (count < 0) {
            fail(s, Failure::broken);
            return;
        }
        s->reader.received(static_cast<std::size_t>(count));
        for (cmsghdr* message = CMSG_FIRSTHDR(&header); message; message = CMSG_NXTHDR(&header, message)) {
            if (message->cmsg_level == SOL_SOCKET && message->cmsg_type == SCM_RIGHTS) {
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
            return;
        }
        if (!parseFrames(s)) {
            return;
        }
        if (count == 0) {
            fail(s, Failure::endOfStream);
            return;
        }
        if (static_cast<std::size_t>(count) < room.size()) {
            break; // most likely drained; the next wait completes at once if it is not
        }
    }
    startReading(s);
}

bool Connection::Core::parseFrames(const std::shared_ptr<Socket>& s) {
    bool drainHere = false;
    bool goOn = true;
    try {
        while (auto frame = s->reader.next()) {
            std::lock_guard lock(mutex);
            if (socket != s) {
                goOn = false;
                break;
            }
            drainHere = dispatchLocked(frame->header, std::move(frame->body), s->credentials) || drainHere;
        }
    } catch (const FrameError&) {
        fail(s, Failure::broken);
        goOn = false;
    }
    if (drainHere) {
        drain(); // the messages' handlers, on this thread now that it has read them
    }
    return goOn;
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
    const bool mustDrain = queueLocked(found->second, body);
    pending.erase(found);
    return mustDrain;
}

void Connection::Core::flush(const std::shared_ptr<Socket>& s) {
    std::lock_guard lock(mutex);
    const bool current = socket == s;
    if (!current && !s->draining) {
        return;
    }
    std::error_code ignored;
    switch (writeLocked(*s)) {
    case Written::blocked:
        s->descriptor.async_wait(asio::posix::stream_descriptor::wait_write,
                                 asio::bind_executor(s->strand, [self = shared_from_this(), s](const std::error_code& error) {
                                     if (!error) {
                                         self->flush(s);
                                     }
                                 }));
        return;
    case Written::failed:
        s->writing = false;
        if (current) {
            failLocked(s, Failure::broken);
        } else {
            s->descriptor.close(ignored);
        }
        return;
    case Written::all:
        s->writing = false;
        if (!current) {
            s->descriptor.close(ignored);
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
        const ssize_t count = ::sendmsg(s.descriptor.native_handle(), &header, MSG_NOSIGNAL | MSG_DONTWAIT);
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
