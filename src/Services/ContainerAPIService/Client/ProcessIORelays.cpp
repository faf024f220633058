#include "Services/ContainerAPIService/Client/ProcessIORelays.h"

#include "Services/ContainerAPIService/Client/OSFile.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace ContainerAPIClient {

namespace {

// Output arrives in pipe-sized pieces at most: one read takes all a full pipe holds.
constexpr std::size_t outputChunkSize = 64 * 1024;

void blockSignalsOfThisThread() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

constexpr short hungUp = POLLHUP | POLLERR | POLLNVAL;

// What `fd` became ready for (`events`, or a hang-up); 0 at a stop.
short waitForEvents(int fd, short events, const RelayStop& stop) {
    while (!stop.requested()) {
        pollfd entries[] = {{fd, events, 0}, {stop.descriptor(), POLLIN, 0}};
        const int ready = ::poll(entries, 2, -1);
        if ((ready < 0 && errno != EINTR) || entries[1].revents != 0) {
            return 0;
        }
        if (entries[0].revents != 0) {
            return entries[0].revents;
        }
    }
    return 0;
}

// Writes all the bytes, waiting while the target is full as a blocking write would, but never past a stop.
// Returns the number written.
std::size_t writeWaiting(int target, std::span<const std::byte> bytes, const RelayStop& stop) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const OSFile::Transfer moved = OSFile(target).write(bytes.subspan(written));
        written += moved.count;
        if (moved.action.kind == IOAction::Kind::success) {
            return written;
        }
        if (moved.action.kind != IOAction::Kind::again || waitForEvents(target, POLLOUT, stop) == 0) {
            return written;
        }
    }
    return written;
}

void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

RelayStop::RelayStop()
    : event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!event_.isOpen()) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

void RelayStop::request() {
    requested_.store(true, std::memory_order_relaxed);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(event_.get(), &one, sizeof one);
}

void RelayTracker::finish() {
    {
        const std::lock_guard lock(mutex_);
        ++finished_;
    }
    changed_.notify_all();
}

void RelayTracker::waitForAll(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, stop, [this] { return finished_ >= configuredStreams_; });
}

void relayStandardInput(int source, pallinor::FileDescriptor target, const RelayStop& stop) {
    blockSignalsOfThisThread();
    // The process's end stays blocking; ours waits in poll() while the pipe is full, so a stop can end the wait.
    setNonBlocking(target.get());
    std::vector<std::byte> buffer(static_cast<std::size_t>(::getpagesize()));
    while (true) {
        const short events = waitForEvents(source, POLLIN, stop);
        if (events == 0) {
            return;
        }
        while (true) {
            const OSFile::Transfer read = OSFile(source).read(buffer);
            if (read.count > 0 && writeWaiting(target.get(), std::span(buffer).first(read.count), stop) < read.count) {
                return;
            }
            if (read.action.kind == IOAction::Kind::success) {
                continue;
            }
            // A terminal that hung up reads as EIO for ever: that is its end, not a pause.
            if (read.action.kind != IOAction::Kind::again || (events & hungUp) != 0) {
                return;
            }
            break;
        }
    }
}

void relayOutput(pallinor::FileDescriptor source, int target, const RelayStop& stop, RelayTracker& tracker) {
    blockSignalsOfThisThread();
    setNonBlocking(source.get());
    std::vector<std::byte> buffer(outputChunkSize);
    while (!stop.requested()) {
        const ssize_t count = ::read(source.get(), buffer.data(), buffer.size());
        if (count > 0) {
            if (writeWaiting(target, std::span(buffer).first(static_cast<std::size_t>(count)), stop) <
                static_cast<std::size_t>(count)) {
                break;
            }
        } else if (count == 0) {
            break;
        } else if (errno == EAGAIN) {
            if (waitForEvents(source.get(), POLLIN, stop) == 0) {
                break;
            }
        } else if (errno != EINTR) {
            break;
        }
    }
    tracker.finish();
}

} // namespace ContainerAPIClient
