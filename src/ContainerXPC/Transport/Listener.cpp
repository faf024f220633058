/*
 * Listens on a Unix socket, at a path or under a random abstract name, and hands accepted peers to
 * the event handler as connection objects. The socket is first bound into pendingFd; activate()
 * moves it into `listening` and has a reactor loop watch it, which calls acceptAll() when peers
 * come. Events reach the handler as tasks posted to that same loop. Every ending goes through
 * endLocked(), which, like deliverLocked(), needs the mutex held. The watch holds the Core too, so
 * the Core can outlive its Listener.
 */
#include "ContainerXPC/Transport/Listener.h"

#include "ContainerXPC/Transport/ConnectionCore.h"
#include "ContainerXPC/Transport/ServiceDirectory.h"
#include "app/base/SecureRandom.h"

#include <cerrno>
#include <mutex>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ContainerXPC::Transport {

struct Listener::Core : std::enable_shared_from_this<Listener::Core> {
    Core(std::optional<std::filesystem::path> socketPath, bool isAnonymous)
        : path(std::move(socketPath))
        , anonymous(isAnonymous)
        , loop(Reactor::shared().loop()) {}

    bool bindAnonymous();
    bool bindPath();
    void acceptAll();
    void endLocked();
    // On the loop, so that the handler's calls keep their order and never overlap.
    void deliverLocked(const Object& object) {
        // The handler is copied as it is now, so a later setEventHandler() changes later events
        // only. It runs without the mutex and may therefore call cancel(). With no handler set,
        // the event is dropped.
        loop.post([handler = eventHandler, object] {
            try {
                if (handler) {
                    handler(object);
                }
            } catch (...) {
                // A handler's failure is its own; it must not end a reactor thread.
            }
        });
    }

    std::mutex mutex;
    const std::optional<std::filesystem::path> path;
    const bool anonymous;
    Reactor::Loop& loop;
    Handler eventHandler;
    Connection::Duration frameDeadline = Connection::frameDeadline;
    std::string endpointName;
    // Closed by hand while it is here; -1 means none.
    int pendingFd = -1; // bound before activation
    // The listening socket, accepted on and closed on the loop only.
    pallinor::FileDescriptor listening;
    // Zero while nothing is watched, which is also what a failed watch() returns.
    std::uint64_t watch = 0;
    // Set only after this listener's own bind, so ending does not unlink the socket of a server
    // that held the path first.
    bool boundPath = false;
    bool active = false;
    bool ended = false;
};

namespace {

// Non-blocking, because acceptAll() accepts until the call fails; a blocking socket would hold up
// the loop there.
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
    // lstat does not follow a symbolic link, so a link or an ordinary file at the path is left
    // alone.
    if (::lstat(address.sun_path, &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return false;
    }
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool live = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), addressLength(address)) == 0;
    ::close(probe);
    return !live;
}

// The high half comes first: 0x3F gives "3f", and 16 random bytes give 32 characters.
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

// Runs when the listener is made, not at activation, so endpoint() has a name at once and early
// peers wait in the backlog.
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
    // errno is read before isStaleSocket(), whose own calls may overwrite it.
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

void Listener::Core::acceptAll() {
    // Edge-triggered: accepted until none is left. Out of descriptors, the next peer to come tries again.
    for (;;) {
        // On Linux an accepted socket does not inherit these flags from the listening one.
        const int fd = ::accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // Neither error says the queue is empty; returning would strand the waiting peers
            // until another one comes.
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        const PeerCredentials credentials = peerCredentials(fd);
        if (anonymous && credentials.euid != ::geteuid()) {
            ::close(fd); // abstract sockets have no modes: the peer's user is the only check
            continue;
        }
        std::lock_guard lock(mutex);
        auto peer = Connection::Core::makePeer(fd, credentials, frameDeadline);
        // Ended since the accept: the invalid event is already posted and must stay the last, so
        // this peer is not delivered.
        if (ended) {
            return;
        }
        deliverLocked(Object::connection(std::move(peer)));
    }
}

// `ended` makes a repeated call, such as cancel() and then the destructor, do nothing, so the
// invalid event goes out once.
void Listener::Core::endLocked() {
    if (ended) {
        return;
    }
    ended = true;
    if (pendingFd >= 0) {
        ::close(pendingFd);
        pendingFd = -1;
    }
    if (watch != 0) {
        // acceptAll() uses `listening` without the mutex, so closing it from another thread could
        // pull it away mid-accept. The task keeps the Core alive until then.
        loop.post([self = shared_from_this()] {
            self->loop.unwatch(self->watch);
            self->listening.reset();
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
    // A failed bind shows later: pendingFd stays -1, and activate() then ends the listener.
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
    // `listening` must be set before the watch, since acceptAll() may run before watch() returns.
    // Peers already queued are reported too, because adding a ready socket to an epoll raises an
    // event.
    core_->listening = pallinor::FileDescriptor(std::exchange(core_->pendingFd, -1));
    core_->watch =
        core_->loop.watch(core_->listening.get(), EPOLLIN, [core = core_](std::uint32_t) { core->acceptAll(); });
    if (core_->watch == 0) {
        // Nothing watches the socket, so it can be closed here rather than on the loop.
        core_->listening.reset();
        core_->endLocked();
    }
}

void Listener::cancel() {
    std::lock_guard lock(core_->mutex);
    core_->endLocked();
}

void Listener::setFrameDeadline(Connection::Duration deadline) {
    std::lock_guard lock(core_->mutex);
    core_->frameDeadline = deadline;
}

Object Listener::endpoint() const {
    std::lock_guard lock(core_->mutex);
    // The name is kept after cancel(), so an ended anonymous listener still gives its endpoint.
    return core_->endpointName.empty() ? Object() : Object::endpoint(core_->endpointName);
}

} // namespace ContainerXPC::Transport
