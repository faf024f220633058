#include "ContainerXPC/Transport/Reactor.h"

#include <asio/posix/stream_descriptor.hpp>

namespace ContainerXPC::Transport {

Reactor& Reactor::shared() {
    static Reactor reactor;
    return reactor;
}

// The contexts are never destroyed (see the header); they stay reachable from this object. Each is run by one
// thread, which lets asio keep that thread's own posts in a queue of its own.
Reactor::Reactor() {
    for (unsigned i = 0; i < threads; ++i) {
        contexts_[i] = new asio::io_context(1);
        work_.push_back(asio::make_work_guard(*contexts_[i]));
        // Each context opens its epoll descriptors at its first socket; opened here, all are open from the
        // reactor's first use on, not one context at a time as sockets come.
        asio::posix::stream_descriptor opening(*contexts_[i]);
    }
    for (asio::io_context* io : contexts_) {
        threads_.emplace_back([io] { io->run(); });
    }
}

Reactor::~Reactor() {
    for (std::size_t i = 0; i < contexts_.size(); ++i) {
        work_[i].reset();
        contexts_[i]->stop();
    }
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

asio::io_context& Reactor::context() {
    return *contexts_[next_.fetch_add(1, std::memory_order_relaxed) % threads];
}

} // namespace ContainerXPC::Transport
