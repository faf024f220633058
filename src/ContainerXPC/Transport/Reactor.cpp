#include "ContainerXPC/Transport/Reactor.h"

namespace ContainerXPC::Transport {

Reactor& Reactor::shared() {
    static Reactor reactor;
    return reactor;
}

// The context and the pool are never destroyed (see the header); they stay reachable from this object.
Reactor::Reactor()
    : io_(*new asio::io_context)
    , pool_(*new asio::thread_pool(poolThreads))
    , work_(asio::make_work_guard(io_))
    , thread_([this] { io_.run(); }) {}

Reactor::~Reactor() {
    work_.reset();
    io_.stop();
    thread_.join();
    pool_.stop();
    pool_.join();
}

} // namespace ContainerXPC::Transport
