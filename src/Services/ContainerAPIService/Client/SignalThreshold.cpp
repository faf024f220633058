#include "Services/ContainerAPIService/Client/SignalThreshold.h"

namespace ContainerAPIClient {

SignalThreshold::SignalThreshold(int threshold, std::vector<int> signals)
    : threshold_(threshold)
    , signals_(std::move(signals)) {}

void SignalThreshold::start(std::function<void()> handler) {
    // Made here rather than on the thread: a signal sent just after start() returns must already be counted,
    // not end the process.
    auto watcher = std::make_unique<Cofferly::SignalWatcher>(signals_);
    if (current_.joinable()) {
        earlier_.push_back(std::move(current_));
    }
    current_ = std::jthread(
        [threshold = threshold_, handler = std::move(handler), watcher = std::move(watcher)](std::stop_token stop) {
            int received = 0;
            while (watcher->next(stop)) {
                if (++received == threshold) {
                    handler();
                    watcher->cancel();
                    return;
                }
            }
        });
}

void SignalThreshold::stop() {
    current_.request_stop();
}

} // namespace ContainerAPIClient
