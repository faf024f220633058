#include "Cofferly/SignalWatcher.h"

#include "Cofferly/ThrowErrno.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace Cofferly {

struct SignalWatcher::Arrivals {
    std::vector<int> signals;
    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<int> pending;
    bool cancelled = false;
};

namespace {

// The write end of the self-pipe, read by the handler: -1 until the pipe exists and again once it is closed.
std::atomic<int> signalPipeWriteEnd{-1};

// Signal numbers fit a byte on Linux; 0 is no signal and tells the reader to end.
constexpr unsigned char stopReading = 0;

extern "C" void writeSignalNumber(int number) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe drops the arrival: the reader is far behind, and blocking in a handler would stop the thread.
    [[maybe_unused]] const ssize_t written = ::write(signalPipeWriteEnd.load(), &byte, 1);
    errno = savedErrno;
}

// The one reader of the self-pipe and the registry of live watchers, for the life of the process.
class SignalFanOut {
public:
    static SignalFanOut& shared() {
        static SignalFanOut fanOut;
        return fanOut;
    }

    ~SignalFanOut() {
        const int writeEnd = signalPipeWriteEnd.exchange(-1);
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &stopReading, 1);
        reader_.join();
        ::close(writeEnd);
        ::close(readEnd_);
    }

    void add(const std::shared_ptr<SignalWatcher::Arrivals>& arrivals) {
        const std::lock_guard lock(mutex_);
        // Listed first, so that no arrival after the handler is in place goes unseen.
        watchers_.push_back(arrivals);
        try {
            for (const int number : arrivals->signals) {
                install(number);
            }
        } catch (...) {
            watchers_.pop_back();
            throw;
        }
    }

    void remove(const std::shared_ptr<SignalWatcher::Arrivals>& arrivals) {
        const std::lock_guard lock(mutex_);
        std::erase(watchers_, arrivals);
    }

private:
    SignalFanOut() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            throwErrno("pipe2");
        }
        readEnd_ = ends[0];
        // The reader blocks; only the handler's end must never block.
        ::fcntl(readEnd_, F_SETFL, ::fcntl(readEnd_, F_GETFL) & ~O_NONBLOCK);
        signalPipeWriteEnd.store(ends[1]);
        reader_ = std::thread([this] { readArrivals(); });
    }

    void install(int number) {
        if (number <= 0 || number >= NSIG) {
            throw std::system_error(EINVAL, std::generic_category(), "sigaction");
        }
        if (installed_[static_cast<std::size_t>(number)]) {
            return;
        }
        struct sigaction action {};
        action.sa_handler = writeSignalNumber;
        sigfillset(&action.sa_mask);
        // Interrupted reads and writes of other threads go on instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        if (::sigaction(number, &action, nullptr) != 0) {
            throwErrno("sigaction");
        }
        installed_[static_cast<std::size_t>(number)] = true;
    }

    void readArrivals() {
        // Arrivals are taken by the process's other threads, never by the one that must read them.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::array<unsigned char, 64> bytes{};
        while (true) {
            const ssize_t count = ::read(readEnd_, bytes.data(), bytes.size());
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return;
            }
            for (ssize_t index = 0; index < count; ++index) {
                if (bytes[static_cast<std::size_t>(index)] == stopReading) {
                    return;
                }
                deliver(bytes[static_cast<std::size_t>(index)]);
            }
        }
    }

    void deliver(int number) {
        const std::lock_guard lock(mutex_);
        for (const auto& arrivals : watchers_) {
            if (std::find(arrivals->signals.begin(), arrivals->signals.end(), number) == arrivals->signals.end()) {
                continue;
            }
            {
                const std::lock_guard arrivalsLock(arrivals->mutex);
                if (arrivals->cancelled) {
                    continue;
                }
                arrivals->pending.push_back(number);
            }
            arrivals->changed.notify_all();
        }
    }

    int readEnd_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<SignalWatcher::Arrivals>> watchers_;
    std::array<bool, NSIG> installed_{};
};

} // namespace

SignalWatcher::SignalWatcher(std::vector<int> signals)
    : arrivals_(std::make_shared<Arrivals>()) {
    arrivals_->signals = std::move(signals);
    SignalFanOut::shared().add(arrivals_);
}

SignalWatcher::~SignalWatcher() {
    SignalFanOut::shared().remove(arrivals_);
}

std::optional<int> SignalWatcher::next(std::stop_token stop) {
    std::unique_lock lock(arrivals_->mutex);
    arrivals_->changed.wait(lock, stop, [this] { return arrivals_->cancelled || !arrivals_->pending.empty(); });
    if (stop.stop_requested()) {
        arrivals_->cancelled = true;
    }
    if (arrivals_->cancelled) {
        return std::nullopt;
    }
    const int number = arrivals_->pending.front();
    arrivals_->pending.pop_front();
    return number;
}

void SignalWatcher::cancel() {
    {
        const std::lock_guard lock(arrivals_->mutex);
        arrivals_->cancelled = true;
    }
    arrivals_->changed.notify_all();
}

} // namespace Cofferly
