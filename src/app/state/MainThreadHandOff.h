// MainThreadHandOff: how a worker hands a step to the main thread and waits for it (the AWS operations read and
// change the state that way). While open, a step runs on the main thread in a later turn of the event loop. Once
// closed (the state stops, or goes), a hand-off is refused at once with HandOffRefusedError, and the steps still
// waiting are dropped, never run: their waiters learn it at once (a dropped std::packaged_task breaks its promise),
// so no worker waits for a main thread that will not come back, and the pool can be waited for.
// post() may be called from any thread; close() and open() on the main thread.
//   auto handOff = std::make_shared<MainThreadHandOff>();
//   handOff->post([] { ... });     // a worker
//   handOff->close();              // stop()
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace pallinor {

// what(): "The application is closing."
class HandOffRefusedError : public std::runtime_error {
public:
    HandOffRefusedError();
};

class MainThreadHandOff : public std::enable_shared_from_this<MainThreadHandOff> {
public:
    void post(std::function<void()> step);
    void close();
    void open();

private:
    void run(std::uint64_t id);

    std::mutex mutex_;
    bool closed_ = false;
    std::uint64_t nextID_ = 0;
    std::map<std::uint64_t, std::function<void()>> waiting_;
};

} // namespace pallinor
