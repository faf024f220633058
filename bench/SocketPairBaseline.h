// SocketPairBaseline: the bare baseline of the message layer's benchmarks: a stream socketpair whose far end a
// thread serves, reading `requestSize` bytes and answering with `replySize` bytes, until the near end closes. What
// the message layer adds (frames, the reactor, the pool, the objects) is measured against it in the same run.
//   SocketPairBaseline bare(frameSize, frameSize);
//   bare.exchange(request, reply);   // one bare round trip of the same sizes
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pallinor::bench {

inline void writeAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw std::runtime_error("socketpair write failed");
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

// False at EOF before `size` bytes.
inline bool readAll(int fd, std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t count = ::read(fd, bytes, size);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

class SocketPairBaseline {
public:
    SocketPairBaseline(std::size_t requestSize, std::size_t replySize)
        : requestSize_(requestSize)
        , replySize_(replySize) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            throw std::runtime_error("socketpair failed");
        }
        near_ = ends[0];
        far_ = ends[1];
        peer_ = std::thread([this] {
            std::vector<std::uint8_t> request(requestSize_);
            const std::vector<std::uint8_t> reply(replySize_, 0x5A);
            while (readAll(far_, request.data(), request.size())) {
                writeAll(far_, reply.data(), reply.size());
            }
        });
    }
    ~SocketPairBaseline() {
        ::shutdown(near_, SHUT_WR);
        peer_.join();
        ::close(near_);
        ::close(far_);
    }
    SocketPairBaseline(const SocketPairBaseline&) = delete;
    SocketPairBaseline& operator=(const SocketPairBaseline&) = delete;

    int fd() const { return near_; }
    // Writes the whole request, then reads the whole reply.
    void exchange(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply) const {
        writeAll(near_, request.data(), request.size());
        readAll(near_, reply.data(), reply.size());
    }

private:
    std::size_t requestSize_;
    std::size_t replySize_;
    int near_ = -1;
    int far_ = -1;
    std::thread peer_;
};

} // namespace pallinor::bench
