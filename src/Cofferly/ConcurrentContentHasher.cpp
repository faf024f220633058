/*
 * Hashes a growing buffer on a second thread, with one atomic word carrying both the published
 * size and the end mark. The release store in publish pairs with the acquire load in run, making
 * the bytes visible before their size. finish joins the thread before it touches the hasher, so it
 * is called once, after the last publish.
 */
#include "Cofferly/ConcurrentContentHasher.h"

#include <span>

namespace Cofferly {

ConcurrentContentHasher::ConcurrentContentHasher(const std::uint8_t* buffer)
    : buffer_(buffer)
    , thread_([this] { run(); }) {}

ConcurrentContentHasher::~ConcurrentContentHasher() {
    if (thread_.joinable()) {
        state_.fetch_or(endBit, std::memory_order_release);
        state_.notify_one();
        thread_.join();
    }
}

void ConcurrentContentHasher::publish(std::size_t size) {
    state_.store(size, std::memory_order_release);
    if (size - woken_ >= wakeStep) {
        woken_ = size;
        state_.notify_one();
    }
}

std::string ConcurrentContentHasher::finish() {
    state_.fetch_or(endBit, std::memory_order_release);
    state_.notify_one();
    thread_.join();
    return hasher_.digest();
}

void ConcurrentContentHasher::run() {
    std::size_t hashed = 0;
    std::uint64_t seen = 0;
    while (true) {
        seen = state_.load(std::memory_order_acquire);
        const std::size_t published = seen & ~endBit;
        if (published > hashed) {
            hasher_.update(std::span(buffer_ + hashed, published - hashed));
            hashed = published;
            // Reloading before testing the end bit ensures that bytes published without a wake-up
            // are still hashed.
            continue;
        }
        if ((seen & endBit) != 0) {
            return;
        }
        state_.wait(seen, std::memory_order_acquire);
    }
}

} // namespace Cofferly
