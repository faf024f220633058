// Reactor: the message layer's threads. One reactor thread waits on every socket (asio io_context); handlers
// run on a small pool, each connection on a strand of its own so its events keep their order. One per process,
// made at first use; at exit both threads stop and are joined, and whatever is still queued (a late delivery, a
// socket closing) is left as it is: destroying it would run destructors that post to the context being torn down.
//   asio::post(Reactor::shared().io(), [] { ... });
#pragma once

#include <asio/io_context.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>

#include <thread>

namespace ContainerXPC::Transport {

class Reactor {
public:
    using Strand = asio::strand<asio::thread_pool::executor_type>;

    static Reactor& shared();
    ~Reactor();
    Reactor(const Reactor&) = delete;
    Reactor& operator=(const Reactor&) = delete;

    asio::io_context& io() { return io_; }
    Strand makeStrand() { return asio::make_strand(pool_.get_executor()); }
    asio::thread_pool::executor_type pool() { return pool_.get_executor(); }

    static constexpr unsigned poolThreads = 4;

private:
    Reactor();

    asio::io_context& io_;
    asio::thread_pool& pool_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::thread thread_;
};

} // namespace ContainerXPC::Transport
