// SignalWatcher: turns process signals into numbers a thread can wait for. Creating a watcher makes each listed
// signal stop taking its default action in this process for good: a handler of ours writes the number into a
// self-pipe, and one reader thread of the process hands every arrival to each live watcher of that signal, in
// order, without a bound. An arrival that no watcher lives for is dropped, which is what ignoring it means.
// next() blocks; cancel() (or a stop request to next()) ends the sequence. Any thread may call cancel(); one
// consumer calls next() at a time. Signals go by their Linux numbers. Creating throws std::system_error when the
// pipe, the reader thread or sigaction cannot be set up.
//   Cofferly::SignalWatcher watcher({SIGINT, SIGTERM});
//   while (const auto number = watcher.next(stop)) forward(*number);
#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace Cofferly {

class SignalWatcher {
public:
    explicit SignalWatcher(std::vector<int> signals);
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    // The next signal that arrived since the watcher was made; nothing once the watcher is cancelled, or when a
    // stop is requested while waiting (which cancels it too).
    std::optional<int> next(std::stop_token stop = {});
    void cancel();

    struct Arrivals;

private:
    std::shared_ptr<Arrivals> arrivals_;
};

} // namespace Cofferly
