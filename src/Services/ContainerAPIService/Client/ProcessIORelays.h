// ProcessIORelays: the byte relays of an attached process, each meant to run on a thread of its own: local input
// into the process's input pipe, and one of the process's output pipes out to a local descriptor. A relay waits in
// poll() on its descriptors and on its RelayStop, so the owner can always end it; a stop ends a relay as its end
// of stream would. Relay threads keep every signal blocked and so never take the process's signals, and a write
// to a closed pipe fails with EPIPE in them instead of ending the process. Nothing here throws once running.
//   RelayStop stop;
//   std::thread([&] { relayOutput(std::move(readEnd), STDOUT_FILENO, stop, tracker); });
//   stop.request();
#pragma once

#include "app/process/ChildProcess.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>

namespace ContainerAPIClient {

class RelayStop {
public:
    // Throws std::system_error when no eventfd can be made.
    RelayStop();

    void request();
    bool requested() const { return requested_.load(std::memory_order_relaxed); }
    // Readable once a stop was requested.
    int descriptor() const { return event_.get(); }

private:
    pallinor::FileDescriptor event_;
    std::atomic<bool> requested_{false};
};

// Counts the output relays that have ended (the Part's tracker of finished streams).
class RelayTracker {
public:
    explicit RelayTracker(int configuredStreams)
        : configuredStreams_(configuredStreams) {}

    int configuredStreams() const { return configuredStreams_; }
    // Called once by each output relay as it ends; from any thread.
    void finish();
    // Returns once every configured relay has ended, or when a stop is requested.
    void waitForAll(std::stop_token stop);

private:
    const int configuredStreams_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    int finished_ = 0;
};

// Local input (`source`, non-blocking) into the process's input pipe, a page at a time, each page written before
// the next is read. Ends at end of input, on a read error, on a short or failed write, or at a stop; closing
// `target` then gives the process its end of input.
void relayStandardInput(int source, pallinor::FileDescriptor target, const RelayStop& stop);

// The process's output (`source`, made non-blocking here) to the local `target`, each chunk as it arrives. Ends
// at the end of the stream, when a local write fails, or at a stop, and then tells the tracker once.
void relayOutput(pallinor::FileDescriptor source, int target, const RelayStop& stop, RelayTracker& tracker);

} // namespace ContainerAPIClient
