#include "app/container/LogFileFollower.h"

#include "app/container/ContainerBackendError.h"
#include "app/process/Utf8ChunkDecoder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pallinor {

namespace {

constexpr std::size_t readSize = 64 * 1024;
// A log far ahead of the reader is caught up with reads of this many chunks at once: one call and one hand-over
// to the consumer for the lot.
constexpr std::size_t batchChunks = 16;
constexpr int unwatchedIntervalMs = 250;
constexpr int growingPauseMs = 1;

[[noreturn]] void throwSystemError(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// One read at `offset` into the whole buffer: the count of bytes read, 0 at the end of the file.
std::size_t readAt(const FileDescriptor& log, off_t offset, std::span<char> buffer) {
    for (;;) {
        const ssize_t count = ::pread(log.get(), buffer.data(), buffer.size(), offset);
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR) {
            throwSystemError("Reading the log failed");
        }
    }
}

std::string readToEndFrom(const FileDescriptor& log, off_t& offset, std::span<char> buffer) {
    std::string all;
    for (std::size_t count; (count = readAt(log, offset, buffer)) > 0;) {
        offset += static_cast<off_t>(count);
        all.append(buffer.data(), count);
    }
    return all;
}

// The state one stream's thread works on. The stream's termination action reaches it weakly and only signals
// the eventfd, so the thread alone closes the descriptors, and a consumer that goes never waits for it.
class FollowedLog {
public:
    FollowedLog(ChunkSink sink, bool follow)
        : sink_(std::move(sink))
        , follow_(follow)
        , wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    void wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
    }

    void run(const std::function<FileDescriptor()>& openLog) {
        try {
            if (!wake_.isOpen()) {
                throwSystemError("Waiting for the log failed");
            }
            log_ = openLog();
            // The buffer is made once, at the size of the largest read, before anything is read: fresh memory is
            // slow to touch the first time, and a log that starts to grow fast would otherwise wait on it in the
            // middle of catching up.
            buffer_.resize(follow_ ? batchChunks * readSize : readSize);
            yieldDecoded(readToEndFrom(log_, offset_, buffer_));
            if (follow_) {
                follow();
            } else {
                yieldDecoded(decoder_.finish());
            }
        } catch (...) {
            sink_.yield("Error: " + ContainerBackendError::describe(std::current_exception()));
        }
        sink_.finish();
    }

private:
    // False once the consumer has gone.
    bool yieldDecoded(std::string bytes) {
        // The chunk of whole characters is the read's own string, moved through the decoder into the stream.
        std::string text = decoder_.decodeOwned(std::move(bytes));
        return text.empty() ? !sink_.isTerminated() : sink_.yield(std::move(text));
    }

    // The first `count` bytes of the buffer, one chunk per readSize of it, decoded and handed over together.
    // Each chunk is a copy out of the buffer, which stays for the next read: the copy is the one pass over the
    // chunk's new memory, where a buffer handed over would first be zeroed by its resize.
    bool yieldRead(std::size_t count) {
        std::vector<std::string> texts;
        for (std::size_t start = 0; start < count; start += readSize) {
            std::string text =
                decoder_.decode(std::string_view(buffer_.data() + start, std::min(readSize, count - start)));
            if (!text.empty()) {
                texts.push_back(std::move(text));
            }
        }
        return texts.empty() ? !sink_.isTerminated() : sink_.yieldEach(std::move(texts));
    }

    void follow() {
        const FileDescriptor watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
        const std::string path = "/proc/self/fd/" + std::to_string(log_.get());
        const bool watching = watch.isOpen() && ::inotify_add_watch(watch.get(), path.c_str(), IN_MODIFY) >= 0;
        for (std::optional<std::size_t> read; (read = readAppended());) {
            // A log that grows by a chunk or more between reads is read again after a short pause rather than at
            // each write the watch tells of: fewer, larger reads, and its writer is spared a wake-up per write.
            const bool growing = *read >= readSize;
            std::array<pollfd, 2> waits{pollfd{.fd = wake_.get(), .events = POLLIN, .revents = 0},
                                        pollfd{.fd = watch.get(), .events = POLLIN, .revents = 0}};
            const int timeout = growing ? growingPauseMs : watching ? -1 : unwatchedIntervalMs;
            if (::poll(waits.data(), watching && !growing ? 2 : 1, timeout) < 0 && errno != EINTR) {
                throwSystemError("Waiting for the log failed");
            }
            if (waits[0].revents != 0) {
                return;
            }
            if (watching) {
                drain(watch);
            }
        }
    }

    // Yields what was appended, in reads sized by what the file holds beyond the offset, until the end of the
    // file, that is until a short read (what was written so far ends there, and the watch tells of more): the
    // count of bytes read, nothing when the stream is to end.
    std::optional<std::size_t> readAppended() {
        std::size_t total = 0;
        for (;;) {
            struct stat status {};
            if (::fstat(log_.get(), &status) != 0) {
                return std::nullopt;
            }
            // A log truncated below what was read is followed from its new end.
            offset_ = std::min(offset_, status.st_size);
            const auto waiting = static_cast<std::size_t>(status.st_size - offset_);
            const std::size_t chunks = std::clamp((waiting + readSize - 1) / readSize, std::size_t{1}, batchChunks);
            const std::size_t count = readAt(log_, offset_, std::span(buffer_).first(chunks * readSize));
            offset_ += static_cast<off_t>(count);
            total += count;
            if (!yieldRead(count)) {
                return std::nullopt;
            }
            if (count < chunks * readSize) {
                return sink_.isTerminated() ? std::nullopt : std::optional(total);
            }
        }
    }

    static void drain(const FileDescriptor& watch) {
        std::array<char, 4096> events{};
        while (::read(watch.get(), events.data(), events.size()) > 0) {
        }
    }

    ChunkSink sink_;
    bool follow_;
    FileDescriptor wake_;
    FileDescriptor log_;
    off_t offset_ = 0;
    std::vector<char> buffer_;
    Utf8ChunkDecoder decoder_;
};

} // namespace

std::string readLogToEnd(const FileDescriptor& log) {
    off_t offset = 0;
    std::vector<char> buffer(readSize);
    return readToEndFrom(log, offset, buffer);
}

ChunkStream LogFileFollower::stream(std::function<FileDescriptor()> openLog, bool follow) {
    auto [chunks, sink] = ChunkStream::make();
    auto followed = std::make_shared<FollowedLog>(sink, follow);
    sink.setOnTermination([weak = std::weak_ptr<FollowedLog>(followed)] {
        if (const auto log = weak.lock()) {
            log->wake();
        }
    });
    try {
        std::thread([followed = std::move(followed), openLog = std::move(openLog)] {
            followed->run(openLog);
        }).detach();
    } catch (const std::exception& error) {
        sink.yield(std::string("Error: ") + error.what());
        sink.finish();
    }
    return std::move(chunks);
}

} // namespace pallinor
