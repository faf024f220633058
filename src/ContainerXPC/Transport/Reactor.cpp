#include "ContainerXPC/Transport/Reactor.h"

#include <cerrno>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace ContainerXPC::Transport {

Reactor& Reactor::shared() {
    static Reactor reactor;
    return reactor;
}

// The loops are never destroyed (see the header); they stay reachable from this object.
Reactor::Reactor() {
    for (Loop*& loop : loops_) {
        loop = new Loop;
    }
    for (Loop* loop : loops_) {
        threads_.emplace_back([loop] { loop->run(); });
    }
}

Reactor::~Reactor() {
    for (Loop* loop : loops_) {
        loop->stop();
    }
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

Reactor::Loop& Reactor::loop() {
    return *loops_[next_.fetch_add(1, std::memory_order_relaxed) % threads];
}

Reactor::Loop::Loop()
    : epoll_(::epoll_create1(EPOLL_CLOEXEC))
    , wakeup_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLET;
    event.data.u64 = 0;
    if (!epoll_.isOpen() || !wakeup_.isOpen() || ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, wakeup_.get(), &event) != 0) {
        throw std::runtime_error("the message layer's reactor cannot start");
    }
}

void Reactor::Loop::post(Task task) {
    bool mustWake = false;
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
        mustWake = std::exchange(sleeping_, false);
    }
    if (mustWake) {
        wake();
    }
}

void Reactor::Loop::wake() {
    const std::uint64_t one = 1;
    // Edge-triggered, so every write is an event of its own: the counter is never read back.
    [[maybe_unused]] const ssize_t ignored = ::write(wakeup_.get(), &one, sizeof one);
}

std::uint64_t Reactor::Loop::watch(int fd, std::uint32_t events, Ready ready) {
    auto shared = std::make_shared<Ready>(std::move(ready));
    std::lock_guard lock(mutex_);
    const std::uint64_t id = nextWatch_++;
    epoll_event event{};
    event.events = events | EPOLLET;
    event.data.u64 = id;
    // Known before the epoll can tell of it; should the epoll refuse it, `shared` lets it go after the lock.
    watches_.emplace(id, shared);
    if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &event) != 0) {
        watches_.erase(id);
        return 0;
    }
    return id;
}

void Reactor::Loop::modify(int fd, std::uint64_t watch, std::uint32_t events) {
    epoll_event event{};
    event.events = events | EPOLLET;
    event.data.u64 = watch;
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, fd, &event); // fails only for a descriptor that is not watched
}

void Reactor::Loop::unwatch(std::uint64_t watch) {
    std::shared_ptr<Ready> dropped; // let go after the lock: what it holds may post to this loop as it goes
    {
        std::lock_guard lock(mutex_);
        if (const auto found = watches_.find(watch); found != watches_.end()) {
            dropped = std::move(found->second);
            watches_.erase(found); // its descriptor leaves the epoll when it is closed
        }
    }
}

void Reactor::Loop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
}

void Reactor::Loop::run() {
    constexpr int batch = 64;
    std::array<epoll_event, batch> events;
    std::vector<Task> tasks;
    for (;;) {
        int timeout = 0;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            if (posted_.empty()) {
                sleeping_ = true;
                timeout = -1;
            }
        }
        const int count = ::epoll_wait(epoll_.get(), events.data(), batch, timeout);
        {
            std::lock_guard lock(mutex_);
            sleeping_ = false;
        }
        for (int i = 0; i < count; ++i) {
            if (events[i].data.u64 == 0) {
                continue; // woken for what was posted
            }
            std::shared_ptr<Ready> ready;
            {
                std::lock_guard lock(mutex_);
                const auto found = watches_.find(events[i].data.u64);
                if (found == watches_.end()) {
                    continue; // dropped by an earlier call of this batch
                }
                ready = found->second;
            }
            try {
                (*ready)(events[i].events);
            } catch (...) {
                // A ready call's failure is its own; it must not end a reactor thread.
            }
        }
        {
            std::lock_guard lock(mutex_);
            tasks.swap(posted_);
        }
        for (Task& task : tasks) {
            try {
                task();
            } catch (...) {
                // As above.
            }
        }
        tasks.clear();
    }
}

} // namespace ContainerXPC::Transport
