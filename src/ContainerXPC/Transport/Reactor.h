// Reactor: the message layer's threads. Four loops, each one thread waiting in an epoll of its own; a new
// socket, listener or timer goes to the next loop in turn and stays there. A descriptor is added to its loop's
// epoll once, edge-triggered, and stays until it is dropped: a wait costs no system call of its own, so whoever
// is told a descriptor is ready reads (or accepts, or writes) until it is drained. The thread that finds a socket
// ready reads it and then runs that connection's handlers itself, so a message is not handed from a waiting
// thread to a handler thread; and a caller blocked on a reply reads the socket itself while no loop thread does
// (see Connection::sendWithReplySync), so its reply wakes it directly. A loop runs what is posted to it in the
// order posted, one at a time, after the ready calls of its current wait. A handler that blocks holds up the
// other descriptors of its loop: handlers hand long work to threads of their own. One per process, made at
// first use; at exit the threads stop and are joined, and whatever is still posted (a late delivery, a socket
// closing) is left as it is: running or destroying it would post to loops that no longer run.
//   Reactor::Loop& loop = Reactor::shared().loop();
//   const auto id = loop.watch(fd, EPOLLIN, [](std::uint32_t events) { ... });   // on the loop's thread
//   loop.post([&loop, id] { loop.unwatch(id); });
#pragma once

#include "app/process/ChildProcess.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace ContainerXPC::Transport {

class Reactor {
public:
    using Task = std::function<void()>;
    // Called with the epoll events seen (EPOLLIN, EPOLLOUT, EPOLLERR, EPOLLHUP, ...).
    using Ready = std::function<void(std::uint32_t)>;

    class Loop {
    public:
        Loop();
        Loop(const Loop&) = delete;
        Loop& operator=(const Loop&) = delete;

        // Runs `task` on the loop's thread after everything posted before it. Any thread.
        void post(Task task);
        // Adds `fd` for `events` (edge-triggered) and returns its watch; `ready` runs on the loop's thread
        // until the watch is dropped. Any thread. 0 when the descriptor cannot be watched.
        std::uint64_t watch(int fd, std::uint32_t events, Ready ready);
        // Changes the events watched for; one that is already there is told at once. Any thread, while the
        // descriptor is open.
        void modify(int fd, std::uint64_t watch, std::uint32_t events);
        // On the loop's thread only: no ready call for the watch runs after this. The caller closes the
        // descriptor afterwards.
        void unwatch(std::uint64_t watch);

    private:
        friend class Reactor;
        // Waits and runs ready calls and posted tasks until stopped.
        void run();
        void stop();
        void wake();

        pallinor::FileDescriptor epoll_;
        pallinor::FileDescriptor wakeup_;
        std::mutex mutex_;
        std::vector<Task> posted_;
        bool sleeping_ = false; // in epoll_wait with nothing posted: a post must wake it
        bool stopping_ = false;
        std::unordered_map<std::uint64_t, std::shared_ptr<Ready>> watches_;
        std::uint64_t nextWatch_ = 1; // 0 is the wake-up descriptor
    };

    static Reactor& shared();
    ~Reactor();
    Reactor(const Reactor&) = delete;
    Reactor& operator=(const Reactor&) = delete;

    // The loop for a new descriptor: the next one in turn.
    Loop& loop();
    // For work that needs no order of its own: one of the loops, in turn.
    void post(Task task) { loop().post(std::move(task)); }

    static constexpr unsigned threads = 4;

private:
    Reactor();

    // In the object itself, not in a vector's heap block, so that they stay reachable once it is destroyed.
    std::array<Loop*, threads> loops_{};
    std::vector<std::thread> threads_;
    std::atomic<unsigned> next_ = 0;
};

} // namespace ContainerXPC::Transport
