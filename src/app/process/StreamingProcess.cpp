/*
 * Runs a child process and passes its output to callbacks from one reader thread. start() launches
 * the child and starts that thread, whose poll loop reads both pipes and reaps the child. The
 * handle and the reader share a State: terminate() sends SIGTERM, sets the kill time under the
 * mutex and wakes the poll, and the reader sends SIGKILL when that time comes. After the exit the
 * loop goes on until both pipes close or the drain time ends; then the rest is handed over and the
 * exit handler called.
 */
#include "app/process/StreamingProcess.h"

#include "app/process/CLIProcessRunner.h"
#include "app/process/ChildProcess.h"
#include "app/log/Logger.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace pallinor {

using Clock = std::chrono::steady_clock;

// Held by both the handle and the Reader, so a detached reader can still use it after the handle
// is gone.
struct StreamingProcess::State {
    State(std::unique_ptr<ChildProcessController> process, FileDescriptor wakeupEvent)
        : child(std::move(process))
        , wakeup(std::move(wakeupEvent)) {}

    // Reaped only by the reader thread; send() is safe from any thread.
    std::unique_ptr<ChildProcessController> child;
    FileDescriptor wakeup; // an eventfd that interrupts the reader's poll
    std::mutex mutex;
    std::optional<Clock::time_point> killAt; // set by terminate(), under the mutex
    // Never cleared, so a second terminate() neither repeats SIGTERM nor moves the kill time.
    bool terminateRequested = false;
    // Atomic, as the reader sets it without the mutex while other threads may read it.
    std::atomic<bool> exited = false;
    // Set before the reader starts and not changed afterwards, so pid() needs no lock.
    pid_t pid = -1;
};

namespace {

struct PendingOutput {
    FileDescriptor readEnd;
    StreamingProcess::Output stream;
    std::string pending; // what arrived since the last hand-over, when coalescing
};

class Reader {
public:
    Reader(std::shared_ptr<StreamingProcess::State> state, FileDescriptor output, FileDescriptor error,
           std::chrono::milliseconds coalesce, StreamingProcess::OutputHandler onOutput,
           StreamingProcess::ExitHandler onExit)
        : state_(std::move(state))
        , streams_{PendingOutput{std::move(output), StreamingProcess::Output::standardOutput, {}},
                   PendingOutput{std::move(error), StreamingProcess::Output::standardError, {}}}
        , coalesce_(coalesce)
        , onOutput_(std::move(onOutput))
        , onExit_(std::move(onExit))
        , chunk_(childOutputChunkSize) {
        // A read that finds nothing then returns EAGAIN instead of holding up the other stream and
        // the kill time.
        for (PendingOutput& stream : streams_) {
            setNonBlocking(stream.readEnd);
        }
        nextHandOver_ = Clock::now() + coalesce_;
    }

    void run() {
        ChildProcessController& child = *state_->child;
        while (true) {
            const Clock::time_point now = Clock::now();
            if (!child.hasExited()) {
                applyKill(now);
            } else if (now >= drainUntil_ || allClosed()) {
                // Reached only after the reap, which sets drainUntil_, so the time compared here
                // is a real one.
                break;
            }
            if (coalesce_.count() > 0 && now >= nextHandOver_) {
                handOverPending();
                // Counted from now, not from the missed time, so a slow handler causes no row of
                // overdue hand-overs: with 100 ms, one due at 200 but made at 350 puts the next at
                // 450, not 300.
                nextHandOver_ = now + coalesce_;
            }
            // poll skips a negative descriptor, so the child's entry can stay in place after the
            // reap and the indexes below keep their meaning.
            pollfd entries[] = {{streams_[0].readEnd.get(), POLLIN, 0},
                                {streams_[1].readEnd.get(), POLLIN, 0},
                                {child.hasExited() ? -1 : child.descriptor(), POLLIN, 0},
                                {state_->wakeup.get(), POLLIN, 0}};
            if (::poll(entries, std::size(entries), millisecondsToNextEvent(now)) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                Logger::shared().log(std::string("[StreamingProcess] poll failed: ") + std::strerror(errno));
                break;
            }
            // Any event counts, not just POLLIN: an empty pipe whose writers are gone reports
            // POLLHUP alone, and it takes the read returning 0 to close the stream.
            for (std::size_t index = 0; index < streams_.size(); ++index) {
                if (entries[index].revents != 0) {
                    readFrom(streams_[index]);
                }
            }
            if (entries[2].revents != 0) {
                child.reap();
                state_->exited = true;
                // Output written before the exit may still sit in the pipes, so the loop goes on
                // for a while.
                drainUntil_ = Clock::now() + childOutputDrainAfterExit;
            }
            if (entries[3].revents != 0) {
                // Reading sets the eventfd's count back to zero; left unread, it would make every
                // later poll return at once.
                std::uint64_t ignored;
                [[maybe_unused]] const ssize_t count = ::read(state_->wakeup.get(), &ignored, sizeof(ignored));
            }
        }
        // Must come before onExit_, so that the output collected so far is delivered before the
        // news of the exit.
        handOverPending();
        if (!child.hasExited()) {
            // poll failed: the command is ended rather than left running without a reader.
            child.send(SIGKILL);
            child.reap();
            state_->exited = true;
        }
        onExit_(child.exitCode());
    }

private:
    bool allClosed() const {
        return std::none_of(streams_.begin(), streams_.end(),
                            [](const PendingOutput& s) { return s.readEnd.isOpen(); });
    }

    void applyKill(Clock::time_point now) {
        std::lock_guard lock(state_->mutex);
        if (state_->killAt && now >= *state_->killAt) {
            state_->child->send(SIGKILL);
            // Makes the SIGKILL a single one and takes the passed time out of the poll's time-out.
            state_->killAt.reset();
        }
    }

    int millisecondsToNextEvent(Clock::time_point now) {
        const std::optional<Clock::time_point> handOver =
            coalesce_.count() > 0 ? std::optional(nextHandOver_) : std::nullopt;
        // After the reap the end of the drain replaces the kill time, which applyKill() is no
        // longer called to check.
        if (state_->child->hasExited()) {
            return pollTimeoutMilliseconds({drainUntil_, handOver}, now);
        }
        // A kill time set just after this lock is released is not lost: the write to the eventfd
        // ends the poll, and the next pass sees it.
        std::lock_guard lock(state_->mutex);
        return pollTimeoutMilliseconds({state_->killAt, handOver}, now);
    }

    // Takes at most one chunk per pass, so a stream that keeps filling cannot shut out the other
    // one, the kill time or the reaping.
    void readFrom(PendingOutput& stream) {
        const ssize_t count = ::read(stream.readEnd.get(), chunk_.data(), chunk_.size());
        if (count > 0) {
            const std::string_view bytes(chunk_.data(), static_cast<std::size_t>(count));
            if (coalesce_.count() > 0) {
                stream.pending.append(bytes);
            } else {
                // The view points into chunk_, which the next read overwrites: a handler must copy
                // what it wants to keep.
                onOutput_(stream.stream, bytes);
            }
        } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
            stream.readEnd.reset();
        }
    }

    void handOverPending() {
        for (PendingOutput& stream : streams_) {
            if (!stream.pending.empty()) {
                // The exchanged string is a temporary that lives until the handler returns, so the
                // view stays valid for the whole call.
                onOutput_(stream.stream, std::exchange(stream.pending, std::string()));
            }
        }
    }

    std::shared_ptr<StreamingProcess::State> state_;
    std::array<PendingOutput, 2> streams_;
    std::chrono::milliseconds coalesce_;
    StreamingProcess::OutputHandler onOutput_;
    StreamingProcess::ExitHandler onExit_;
    std::vector<char> chunk_;
    Clock::time_point nextHandOver_;
    Clock::time_point drainUntil_;
};

} // namespace

std::shared_ptr<StreamingProcess> StreamingProcess::start(Command command, OutputHandler onOutput, ExitHandler onExit) {
    prepareProcessForChildren();
    ChildStrings strings(command.executablePath, command.arguments, command.environment);
    Pipe output = makePipe(command.executablePath);
    Pipe error = makePipe(command.executablePath);
    // Made before the launch, so that a failure here leaves no child running without a reader.
    FileDescriptor wakeup(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wakeup.isOpen()) {
        throw CLIProcessLaunchError(errno, command.executablePath);
    }
    auto child = std::make_unique<ChildProcessController>(
        spawnChild(command.executablePath, strings, output, error, Pipe{}), command.executablePath);
    // Only the child may hold the write ends, or the end of its output would never show.
    output.writeEnd.reset();
    error.writeEnd.reset();

    auto state = std::make_shared<State>(std::move(child), std::move(wakeup));
    state->pid = state->child->pid();
    std::shared_ptr<StreamingProcess> process(new StreamingProcess(state));
    auto reader = std::make_shared<Reader>(state, std::move(output.readEnd), std::move(error.readEnd),
                                           command.coalesceInterval, std::move(onOutput), std::move(onExit));
    // The lambda's copy of the pointer keeps the Reader alive for as long as run() lasts, even
    // once the thread is detached.
    process->reader_ = std::jthread([reader] { reader->run(); });
    return process;
}

StreamingProcess::StreamingProcess(std::shared_ptr<State> state)
    : state_(std::move(state)) {}

// On any other thread than the reader's, destroying reader_ joins it, so this waits until the
// child has ended and the exit handler has returned. The caller must not hold a lock that a
// handler needs.
StreamingProcess::~StreamingProcess() {
    terminate();
    // The last handle may go inside the exit handler, on the reader thread itself, which must not join itself.
    if (reader_.joinable() && reader_.get_id() == std::this_thread::get_id()) {
        reader_.detach();
    }
}

void StreamingProcess::terminate() {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->exited || state_->terminateRequested) {
            return;
        }
        state_->terminateRequested = true;
        state_->child->send(SIGTERM);
        state_->killAt = Clock::now() + childTerminateGracePeriod;
    }
    // The reader may be in a poll whose time-out was worked out before killAt was set; without
    // this write it could sleep past the kill time.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t count = ::write(state_->wakeup.get(), &one, sizeof(one));
}

pid_t StreamingProcess::pid() const {
    return state_->pid;
}

bool StreamingProcess::hasExited() const {
    return state_->exited;
}

} // namespace pallinor
