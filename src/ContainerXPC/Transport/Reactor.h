// Reactor: the message layer's threads. A small pool of threads runs one asio io_context that waits on every
// socket and timer: whichever thread finds a socket ready reads it and then runs that connection's handlers
// itself, so a message is not handed from a waiting thread to a handler thread. Each connection runs its
// handlers on a strand of its own, so its events keep their order while connections run side by side; each
// socket's own operations (waits, reads, the reactor's writes, the close) run on another strand, never two at
// once. One per process, made at first use; at exit the threads stop and are joined, and whatever is still
// queued (a late delivery, a socket closing) is left as it is: destroying it would run destructors that post to
// the context being torn down.
//   asio::post(Reactor::shared().pool(), [] { ... });
#pragma once

#include <asio/io_context.hpp>
#include <asio/strand.hpp>

#include <thread>
#include <vector>

namespace ContainerXPC::Transport {

class Reactor {
public:
    using Strand = asio::strand<asio::io_context::executor_type>;

    static Reactor& shared();
    ~Reactor();
    Reactor(const Reactor&) = delete;
    Reactor& operator=(const Reactor&) = delete;

    asio::io_context& io() { return io_; }
    Strand makeStrand() { return asio::make_strand(io_); }
    asio::io_context::executor_type pool() { return io_.get_executor(); }

    static constexpr unsigned poolThreads = 4;

private:
    Reactor();

    asio::io_context& io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
};

} // namespace ContainerXPC::Transport
