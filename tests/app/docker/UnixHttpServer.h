// UnixHttpServer: a small HTTP/1.1 server on a Unix socket for what the real engine cannot be made to do: a late
// reply head, a declared length over a limit, a body cut mid-way, a 404 on one path. Each connection gets one
// request; the handler says which bytes to send when. Records every request. Stops and joins its threads in its
// destructor.
//   UnixHttpServer server(folder / "engine.sock", [](const auto&) { return UnixHttpServer::reply(200, "[]"); });
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pallinor::test {

class UnixHttpServer {
public:
    struct Request {
        std::string method;
        std::string target;
        std::map<std::string, std::string> headers; // names lower-cased
        std::string body;
    };
    struct Step {
        std::chrono::milliseconds delay{0};
        std::string bytes;
    };
    struct Response {
        std::vector<Step> steps;
        // Keep the connection open after the steps until the client closes it.
        bool holdOpen = false;
    };
    using Handler = std::function<Response(const Request&)>;

    UnixHttpServer(std::string socketPath, Handler handler);
    ~UnixHttpServer();
    UnixHttpServer(const UnixHttpServer&) = delete;
    UnixHttpServer& operator=(const UnixHttpServer&) = delete;

    const std::string& socketPath() const { return socketPath_; }
    std::vector<Request> requests() const;
    // True when a held-open connection was closed by the client within the time.
    bool waitForClientClose(std::chrono::milliseconds timeout);

    // A whole reply with its Content-Length.
    static Response reply(int status, const std::string& body, const std::string& contentType = "application/json");
    static std::string head(int status, const std::string& extraHeaders);

private:
    void acceptLoop();
    void serve(int fd);

    std::string socketPath_;
    Handler handler_;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable closed_;
    int clientCloses_ = 0;
    std::vector<Request> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

} // namespace pallinor::test
