#include "ContainerXPC/Transport/Listener.h"

#include "ContainerXPC/Transport/ConnectionCore.h"
#include "ContainerXPC/Transport/ServiceDirectory.h"
#include "app/base/SecureRandom.h"

#include <asio/bind_executor.hpp>
#include <asio/post.hpp>

#include <cerrno>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ContainerXPC::Transport {

struct Listener::Core : std::enable_shared_from_this<Listener::Core> {
    Core(std::optional<std::filesystem::path> socketPath, bool isAnonymous)
        : path(std::move(socketPath))
        , anonymous(isAnonymous)
        , io(Reactor::shared().context())
        , strand(asio::make_strand(io))
        , socketStrand(asio::make_strand(io)) {}

    bool bindAnonymous();
    bool bindPath();
    void acceptLoop(const std::shared_ptr<asio::posix::stream_descriptor>& descriptor);
    void acceptAll(const std::shared_ptr<asio::posix::stream_descriptor>& descriptor);
    void endLocked();
    void deliverLocked(const Object& object) {
        asio::post(strand, [handler = eventHandler, object] {
            try {
                if (handler) {
                    handler(object);
                }
            } catch (...) {
                // A handler's failure is its own; it must not end a pool thread.
            }
        });
    }

    std::mutex mutex;
    const std::optional<std::filesystem::path> path;
    const bool anonymous;
    asio::io_context& io;
    Reactor::Strand strand;
    // The listening socket's waits, accepts and close, one at a time.
    Reactor::Strand socketStrand;
    Handler eventHandler;
    std::string endpointName;
    int pendingFd = -1; // bound before activation
    std::shared_ptr<asio::posix::stream_descriptor> listening;
    bool boundPath = false;
    bool active = false;
    bool ended = false;
};

namespace {

int makeListeningSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

bool bindAndListen(int fd, const sockaddr_un& address) {
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), addressLength(address)) == 0 &&
           ::listen(fd, SOMAXCONN) == 0;
}

// A socket file that nobody accepts on any more: a server that ended without unlinking it.
bool isStaleSocket(const sockaddr_un& address) {
    struct stat status {};
    if (::lstat(address.sun_path, &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return false;
    }
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool live = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), addressLength(address)) == 0;
    ::close(probe);
    return !live;
}

std::string hexText(const std::vector<std::uint8_t>& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

} // namespace

bool Listener::Core::bindAnonymous() {
    try {
        endpointName = hexText(pallinor::secureRandomBytes(16));
    } catch (const pallinor::SecureRandomError&) {
        return false;
    }
    const auto address = endpointAddress(endpointName);
    pendingFd = makeListeningSocket();
    if (pendingFd < 0 || !bindAndListen(pendingFd, *address)) {
        if (pendingFd >= 0) {
            ::close(pendingFd);
        }
        pendingFd = -1;
        endpointName.clear();
        return false;
    }
    return true;
}

bool Listener::Core::bindPath() {
    const auto address = path ? pathAddress(*path) : std::nullopt;
    if (!address) {
        return false;
    }
    pendingFd = makeListeningSocket();
    if (pendingFd < 0) {
        return false;
    }
    bool bound = bindAndListen(pendingFd, *address);
    if (!bound && errno == EADDRINUSE && isStaleSocket(*address)) {
        ::unlink(address->sun_path);
        bound = bindAndListen(pendingFd, *address);
    }
    if (!bound) {
        ::close(pendingFd);
        pendingFd = -1;
        return false;
    }
    boundPath = true;
    return true;
}

void Listener::Core::acceptLoop(const std::shared_ptr<asio::posix::stream_descriptor>& descriptor) {
    descriptor->async_wait(asio::posix::stream_descriptor::wait_read,
                           asio::bind_executor(socketStrand, [self = shared_from_this(), descriptor](
                                                                 const std::error_code& error) {
                               if (!error) {
                                   self->acceptAll(descriptor);
                               }
                           }));
}

void Listener::Core::acceptAll(const std::shared_ptr<asio::posix::stream_descriptor>& descriptor) {
    for (;;) {
        const int fd = ::accept4(descriptor->native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            break; // EAGAIN, or out of descriptors: the next wait tries again
        }
        const PeerCredentials credentials = peerCredentials(fd);
        if (anonymous && credentials.euid != ::geteuid()) {
            ::close(fd); // abstract sockets have no modes: the peer's user is the only check
            continue;
        }
        auto peer = Connection::Core::makePeer(fd, credentials);
        std::lock_guard lock(mutex);
        if (ended || listening != descriptor) {
            return;
        }
        deliverLocked(Object::connection(std::move(peer)));
    }
    acceptLoop(descriptor);
}

void Listener::Core::endLocked() {
    if (ended) {
        return;
    }
    ended = true;
    if (pendingFd >= 0) {
        ::close(pendingFd);
        pendingFd = -1;
    }
    if (auto closing = std::exchange(listening, nullptr)) {
        asio::post(socketStrand, [closing] {
            std::error_code ignored;
            closing->close(ignored);
        });
    }
    if (boundPath) {
        ::unlink(path->c_str());
    }
    deliverLocked(Object::connectionInvalid());
}

std::unique_ptr<Listener> Listener::forService(const std::string& name) {
    return std::make_unique<Listener>(std::make_shared<Core>(serviceSocketPath(name), false));
}

std::unique_ptr<Listener> Listener::atSocketPath(const std::filesystem::path& path) {
    return std::make_unique<Listener>(std::make_shared<Core>(path, false));
}

std::unique_ptr<Listener> Listener::anonymous() {
    auto core = std::make_shared<Core>(std::nullopt, true);
    core->bindAnonymous();
    return std::make_unique<Listener>(std::move(core));
}

Listener::Listener(std::shared_ptr<Core> core)
    : core_(std::move(core)) {}
Listener::~Listener() {
    cancel();
}

void Listener::setEventHandler(Handler handler) {
    std::lock_guard lock(core_->mutex);
    core_->eventHandler = std::move(handler);
}

void Listener::activate() {
    std::lock_guard lock(core_->mutex);
    if (core_->active || core_->ended) {
        return;
    }
    core_->active = true;
    if (!core_->anonymous && !core_->bindPath()) {
        core_->endLocked();
        return;
    }
    if (core_->pendingFd < 0) {
        core_->endLocked();
        return;
    }
    core_->listening =
        std::make_shared<asio::posix::stream_descriptor>(core_->io, std::exchange(core_->pendingFd, -1));
    asio::post(core_->socketStrand, [core = core_, descriptor = core_->listening] { core->acceptLoop(descriptor); });
}

void Listener::cancel() {
    std::lock_guard lock(core_->mutex);
    core_->endLocked();
}

Object Listener::endpoint() const {
    std::lock_guard lock(core_->mutex);
    return core_->endpointName.empty() ? Object() : Object::endpoint(core_->endpointName);
}

} // namespace ContainerXPC::Transport
