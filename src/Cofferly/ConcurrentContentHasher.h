// ConcurrentContentHasher: the SHA-256 digest of a buffer that fills while it is hashed. The receiving thread
// says how far the bytes are final; a thread of the hasher's own hashes up to there, so a large download pays for
// its digest while it waits on the network rather than after it. The buffer must not move while the hasher lives.
//   std::vector<std::uint8_t> bytes; bytes.reserve(size);
//   ConcurrentContentHasher hasher(bytes.data());
//   ... append, then hasher.publish(bytes.size()); ...
//   const std::string digest = hasher.finish(); // "sha256:<hex>"
#pragma once

#include "Cofferly/ContentDigest.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace Cofferly {

class ConcurrentContentHasher {
public:
    explicit ConcurrentContentHasher(const std::uint8_t* buffer);
    // Stops the thread without a digest when finish() was not called.
    ~ConcurrentContentHasher();
    ConcurrentContentHasher(const ConcurrentContentHasher&) = delete;
    ConcurrentContentHasher& operator=(const ConcurrentContentHasher&) = delete;

    // The first `size` bytes of the buffer are final; `size` never shrinks.
    void publish(std::size_t size);
    // Waits for the thread to hash every published byte; the digest of them.
    std::string finish();

private:
    void run();

    // Small pieces are gathered before the thread is woken: a wake-up per network read would cost more than it
    // saves.
    static constexpr std::size_t wakeStep = 1 << 20;
    // The published size, with the top bit set once no more bytes come.
    static constexpr std::uint64_t endBit = std::uint64_t{1} << 63;

    const std::uint8_t* buffer_;
    std::atomic<std::uint64_t> state_{0};
    std::size_t woken_ = 0;
    ContentHasher hasher_;
    std::thread thread_; // last: it uses the members above
};

} // namespace Cofferly
