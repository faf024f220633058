#include "ContainerXPC/Transport/Reactor.h"

namespace ContainerXPC::Transport {

Reactor& Reactor::shared() {
    static Reactor reactor;
    return reactor;
}

Reactor::Reactor()
    : work_(asio::make_work_guard(io_))
    , pool_(poolThreads)
    , thread_([this] { io_.run(); }) {}

Reactor::~Reactor() {
    work_.reset();
    io_.stop();
    thread_.join();
    pool_.join();
}

} // namespace ContainerXPC::Transport
