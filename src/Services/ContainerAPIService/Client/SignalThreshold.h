// SignalThreshold: calls a handler once, when the number of received signals of the watched kinds reaches the
// threshold (a threshold of 0 or below is never reached). The signals stop taking their default action when
// start() is called, and keep ignoring it afterwards. The handler runs on the watching thread. start() again
// leaves the earlier watch running; stop() ends the latest; the destructor ends them all. One owner thread;
// start() throws std::system_error when the signals cannot be watched.
//   SignalThreshold threshold(3, {SIGINT});
//   threshold.start([] { forceQuit(); });
//   ... threshold.stop();
#pragma once

#include "Cofferly/SignalWatcher.h"

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace ContainerAPIClient {

class SignalThreshold {
public:
    SignalThreshold(int threshold, std::vector<int> signals);

    int threshold() const { return threshold_; }
    const std::vector<int>& signals() const { return signals_; }

    void start(std::function<void()> handler);
    void stop();

private:
    int threshold_;
    std::vector<int> signals_;
    // Replaced watches keep running until the object goes, as a started watch is never ended by another start.
    std::vector<std::jthread> earlier_;
    std::jthread current_;
};

} // namespace ContainerAPIClient
