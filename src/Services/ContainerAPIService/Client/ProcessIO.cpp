/*
 * Joins local descriptors to a process through pipes and relay threads, and sees that process
 * through to its exit. create() fills a heap-held State, keeping the process's pipe ends there and
 * giving the local ends to the threads. Those threads hold pointers into State, so they must be
 * joined before it goes. handleProcess() starts the process, drops the kept ends, forwards signals
 * or window sizes from another thread, and waits for the exit and then for the output relays.
 * stdio() has to be called before that, while the ends are still held.
 */
#include "Services/ContainerAPIService/Client/ProcessIO.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/SignalWatcher.h"
#include "Cofferly/ThrowErrno.h"
#include "Cofferly/TimeoutRunner.h"
#include "Services/ContainerAPIService/Client/OSFile.h"
#include "Services/ContainerAPIService/Client/ProcessIORelays.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>

namespace ContainerAPIClient {

namespace {

constexpr std::chrono::seconds outputDrainDeadline{3};

enum StreamIndex : std::size_t { inputIndex = 0, outputIndex = 1, errorIndex = 2 };

// Read end first. The process's end stays a plain number, since closeAfterStart() must see its close fail.
std::array<int, 2> makeRelayPipe() {
    std::array<int, 2> ends{};
    // Without close-on-exec, a program executed from here could inherit a write end and keep the
    // reader from ever seeing the end of the stream.
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        Cofferly::throwErrno("pipe2");
    }
    return ends;
}

} // namespace

struct ProcessIO::State {
    // Both stops come before the joins: a relay idle in poll() has no time-out and wakes only for
    // its descriptors or its stop. Assigning an empty jthread joins the old one, so no relay still
    // uses the stops or the tracker when the members go.
    ~State() {
        inputStop.request();
        outputStop.request();
        inputRelay = {};
        outputRelays.clear();
        for (int& end : processEnds) {
            if (end >= 0) {
                ::close(end);
            }
        }
    }

    LocalStreams local;
    std::optional<Cofferly::TerminalDevice> console;
    // The status flags local input had before it was made non-blocking.
    std::optional<int> inputFlags;
    // -1 means that no pipe was made for the stream, or that its end is already closed.
    std::array<int, 3> processEnds{-1, -1, -1};
    std::optional<RelayTracker> tracker;
    // Separate stops let close() end the input relay while output is still being relayed.
    RelayStop inputStop;
    RelayStop outputStop;
    std::jthread inputRelay;
    std::vector<std::jthread> outputRelays;
};

ProcessIO::ProcessIO(std::unique_ptr<State> state)
    : state_(std::move(state)) {}
// A move passes on only the pointer, so the addresses the relays hold stay valid.
ProcessIO::ProcessIO(ProcessIO&&) noexcept = default;
ProcessIO& ProcessIO::operator=(ProcessIO&&) noexcept = default;
ProcessIO::~ProcessIO() = default;

ProcessIO ProcessIO::create(bool tty, bool interactive, bool detach, LocalStreams local) {
    auto state = std::make_unique<State>();
    state->local = local;
    if (tty && interactive) {
        state->console.emplace(local.input);
        state->console->setraw();
    }
    try {
        if (interactive) {
            const auto [readEnd, writeEnd] = makeRelayPipe();
            state->processEnds[inputIndex] = readEnd;
            // Owned at once, so that a throw from makeNonBlocking() closes the write end; the read
            // end is already in processEnds, which ~State() closes.
            pallinor::FileDescriptor relayEnd(writeEnd);
            state->inputFlags = OSFile(local.input).makeNonBlocking();
            state->inputRelay =
                std::jthread([source = local.input, target = std::move(relayEnd), stop = &state->inputStop]() mutable {
                    relayStandardInput(source, std::move(target), *stop);
                });
        }
        // Collected first because the tracker needs its count before any relay can finish: 2
        // without a terminal, 1 with one, and 0 when detached, which leaves the tracker empty.
        std::vector<std::pair<pallinor::FileDescriptor, int>> outputs;
        if (!detach) {
            const auto [readEnd, writeEnd] = makeRelayPipe();
            state->processEnds[outputIndex] = writeEnd;
            outputs.emplace_back(pallinor::FileDescriptor(readEnd), local.output);
        }
        if (!detach && !tty) {
            const auto [readEnd, writeEnd] = makeRelayPipe();
            state->processEnds[errorIndex] = writeEnd;
            outputs.emplace_back(pallinor::FileDescriptor(readEnd), local.error);
        }
        if (!outputs.empty()) {
            state->tracker.emplace(static_cast<int>(outputs.size()));
        }
        // Not a structured binding: clang 14, which builds the fuzz targets, cannot capture one.
        for (auto& output : outputs) {
            state->outputRelays.emplace_back(
                [source = std::move(output.first), target = output.second, stop = &state->outputStop,
                 tracker = &*state->tracker]() mutable { relayOutput(std::move(source), target, *stop, *tracker); });
        }
    } catch (...) {
        // The user's terminal must not stay raw behind a failure.
        if (state->console) {
            state->console->reset();
        }
        if (state->inputFlags) {
            ::fcntl(local.input, F_SETFL, *state->inputFlags);
        }
        throw;
    }
    return ProcessIO(std::move(state));
}

std::vector<std::optional<pallinor::FileDescriptor>> ProcessIO::stdio() const {
    std::vector<std::optional<pallinor::FileDescriptor>> ends(3);
    for (std::size_t index = 0; index < ends.size(); ++index) {
        if (state_->processEnds[index] >= 0) {
            const int copy = ::fcntl(state_->processEnds[index], F_DUPFD_CLOEXEC, 0);
            if (copy < 0) {
                Cofferly::throwErrno("fcntl(F_DUPFD_CLOEXEC)");
            }
            ends[index].emplace(copy);
        }
    }
    return ends;
}

const std::optional<Cofferly::TerminalDevice>& ProcessIO::console() const {
    return state_->console;
}

void ProcessIO::closeAfterStart() {
    for (int& end : state_->processEnds) {
        if (end < 0) {
            continue;
        }
        // The slot becomes -1 before the close, so that after a failure ~State() does not close
        // the same number again, which may by then belong to another file.
        if (::close(std::exchange(end, -1)) != 0) {
            Cofferly::throwErrno("close");
        }
    }
}

std::int32_t ProcessIO::handleProcess(const ClientProcess& process, const ContainerLog::Logger& log) {
    using ContainerLog::LogLevel;
    // Made before the process starts: from here on these signals are ours to forward, or only ignored.
    Cofferly::SignalWatcher watcher({SIGTERM, SIGINT, SIGUSR1, SIGUSR2, SIGWINCH});
    std::optional<Cofferly::SignalWatcher> resizes;
    if (state_->console) {
        resizes.emplace(std::vector<int>{SIGWINCH});
    }
    process.start();
    // An output relay reads end of stream only when every write end is closed, this program's
    // included; left open, they would make wait() run into its deadline.
    closeAfterStart();
    // Declared after both watchers, so on a return or a throw it is stopped and joined before the
    // watchers it refers to are destroyed.
    std::jthread forwarding;
    if (!state_->console) {
        forwarding = std::jthread([&](std::stop_token stop) {
            while (const std::optional<int> number = watcher.next(stop)) {
                // An exception leaving the thread's function would end the whole program, so a
                // failed call is logged and the loop goes on to the next signal.
                try {
                    process.kill(*number, stop);
                } catch (...) {
                    log.log(LogLevel::error, "failed to send signal",
                            {{"signal", std::to_string(*number)},
                             {"error", Cofferly::errorDescription(std::current_exception())}});
                }
            }
        });
    } else {
        const Cofferly::TerminalDevice::Size size = state_->console->size();
        try {
            process.resize(size);
        } catch (...) {
            // The first size is a courtesy; the process runs as well without it.
        }
        forwarding = std::jthread([&](std::stop_token stop) {
            while (resizes->next(stop)) {
                try {
                    // The size is read at each event, so after several quick changes the process
                    // still gets the current one.
                    process.resize(state_->console->size(), stop);
                } catch (...) {
                    log.log(LogLevel::error, "failed to send terminal resize event",
                            {{"error", Cofferly::errorDescription(std::current_exception())}});
                }
            }
        });
    }
    const std::int32_t status = process.wait();
    wait();
    return status;
}

void ProcessIO::wait() {
    if (!state_->tracker) {
        return;
    }
    // The time-out ends only the waiting; the relays run on until their streams end or ~State()
    // requests their stop.
    Cofferly::TimeoutRunner::run(outputDrainDeadline,
                                 "draining the process's output (a process it started may still hold it open)",
                                 [this](std::stop_token stop) { state_->tracker->waitForAll(stop); });
}

void ProcessIO::close() {
    // The relay is joined before the flags go back: on input that blocks again, its next read
    // could hang where no stop reaches it.
    state_->inputStop.request();
    state_->inputRelay = {};
    if (state_->inputFlags) {
        if (::fcntl(state_->local.input, F_SETFL, *std::exchange(state_->inputFlags, std::nullopt)) == -1) {
            Cofferly::throwErrno("fcntl(F_SETFL)");
        }
    }
    if (state_->console) {
        state_->console->reset();
    }
}

} // namespace ContainerAPIClient
