#include "app/container/LogFileFollower.h"

#include "app/container/ContainerBackendError.h"
#include "app/process/Utf8ChunkDecoder.h"

#include <array>
#include <cerrno>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pallinor {

namespace {

constexpr std::size_t readSize = 64 * 1024;
constexpr int unwatchedIntervalMs = 250;

[[noreturn]] void throwSystemError(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// One read at `offset` into the buffer (kept from read to read, so no read pays for a fresh one): the bytes,
// empty at the end of the file.
std::string_view readAt(const FileDescriptor& log, off_t offset, std::string& buffer) {
    buffer.resize(readSize);
    for (;;) {
        const ssize_t count = ::pread(log.get(), buffer.data(), buffer.size(), offset);
        if (count >= 0) {
            return std::string_view(buffer).substr(0, static_cast<std::size_t>(count));
        }
        if (errno != EINTR) {
            throwSystemError("Reading the log failed");
        }
    }
}

std::string readToEndFrom(const FileDescriptor& log, off_t& offset, std::string& buffer) {
    std::string all;
    for (std::string_view bytes = readAt(log, offset, buffer); !bytes.empty(); bytes = readAt(log, offset, buffer)) {
        offset += static_cast<off_t>(bytes.size());
        all += bytes;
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
    bool yieldDecoded(std::string_view bytes) {
        std::string text = decoder_.decode(bytes);
        // Moved, not copied: a second 64 KiB allocation and copy per chunk was most of the follow's cost.
        return text.empty() ? !sink_.isTerminated() : sink_.yield(std::move(text));
    }

    void follow() {
        const FileDescriptor watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
        const std::string path = "/proc/self/fd/" + std::to_string(log_.get());
        const bool watching = watch.isOpen() && ::inotify_add_watch(watch.get(), path.c_str(), IN_MODIFY) >= 0;
        while (readAppended()) {
            std::array<pollfd, 2> waits{pollfd{.fd = wake_.get(), .events = POLLIN, .revents = 0},
                                        pollfd{.fd = watch.get(), .events = POLLIN, .revents = 0}};
            if (::poll(waits.data(), watching ? 2 : 1, watching ? -1 : unwatchedIntervalMs) < 0 && errno != EINTR) {
                throwSystemError("Waiting for the log failed");
            }
            if (waits[0].revents != 0) {
                return;
            }
            if (watching && waits[1].revents != 0) {
                drain(watch);
            }
        }
    }

    // Yields each read until the end of the file; false when the stream is to end.
    bool readAppended() {
        for (std::string_view bytes = readAt(log_, offset_, buffer_); !bytes.empty();
             bytes = readAt(log_, offset_, buffer_)) {
            offset_ += static_cast<off_t>(bytes.size());
            if (!yieldDecoded(bytes)) {
                return false;
            }
        }
        struct stat status {};
        if (::fstat(log_.get(), &status) != 0) {
            return false;
        }
        // A log truncated below what was read is followed from its new end.
        offset_ = std::min(offset_, status.st_size);
        return !sink_.isTerminated();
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
    std::string buffer_;
    Utf8ChunkDecoder decoder_;
};

} // namespace

std::string readLogToEnd(const FileDescriptor& log) {
    off_t offset = 0;
    std::string buffer;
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
