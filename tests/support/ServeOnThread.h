// Runs a bound cpp-httplib server's loop on a thread of its own and returns once that loop runs: a stop() made
// before then would be lost, and joining the thread would wait for ever.
//   const int port = server.bind_to_any_port("127.0.0.1");
//   thread_ = pallinor::test::serveOnThread(server);   // ... server.stop(); thread_.join();
#pragma once

#include <httplib.h>

#include <chrono>
#include <thread>

namespace pallinor::test {

inline std::thread serveOnThread(httplib::Server& server) {
    std::thread serving([&server] { server.listen_after_bind(); });
    while (!server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return serving;
}

} // namespace pallinor::test
