#include "ContainerXPC/Transport/Reactor.h"

namespace ContainerXPC::Transport {

Reactor& Reactor::shared() {
    static Reactor reactor;
    return reactor;
}

// The context is never destroyed (see the header); it stays reachable from this object.
Reactor::Reactor()
    : io_(*new asio::io_context(static_cast<int>(poolThreads)))
    , work_(asio::make_work_guard(io_)) {
    for (unsigned i = 0; i < poolThreads; ++i) {
        threads_.emplace_back([this] { io_.run(); });
    }
}

Reactor::~Reactor() {
    work_.reset();
    io_.stop();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

} // namespace ContainerXPC::Transport
