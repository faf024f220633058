// Reactor: the message layer's threads. Four threads, each running an asio io_context of its own that waits on
// the sockets and timers given to it; a new socket or timer goes to the next context in turn. The thread that
// finds a socket ready reads it and then runs that connection's handlers itself, so a message is not handed from
// a waiting thread to a handler thread, and no thread is woken only to take over the waiting. A connection runs
// its handlers one at a time in order (see ConnectionCore.h); each socket's own operations (waits, reads, the
// reactor's writes, the close) run on a strand, never two at once. A handler that blocks holds up the other
// sockets of its thread: handlers hand long work to threads of their own. One per process, made at
// first use; at exit the threads stop and are joined, and whatever is still queued (a late delivery, a socket
// closing) is left as it is: destroying it would run destructors that post to the contexts being torn down.
//   asio::post(Reactor::shared().pool(), [] { ... });
#pragma once

#include <asio/io_context.hpp>
#include <asio/strand.hpp>

#include <array>
#include <atomic>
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

    // The context for a new socket or timer: the next one in turn.
    asio::io_context& context();
    // For work that needs no order of its own: one of the threads, in turn.
    asio::io_context::executor_type pool() { return context().get_executor(); }

    static constexpr unsigned threads = 4;

private:
    Reactor();

    // In the object itself, not in a vector's heap block, so that they stay reachable once it is destroyed.
    std::array<asio::io_context*, threads> contexts_{};
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::vector<std::thread> threads_;
    std::atomic<unsigned> next_ = 0;
};

} // namespace ContainerXPC::Transport
