// FirstRunSampleServer: the Get Started sample's two files on a loopback HTTP server, each path answering with
// the status the test sets for it and counting the requests. base() is the raw-file base address to fetch under.
//   FirstRunSampleServer server;
//   server.dockerfileStatus = 404;
//   dependencies.firstRunSampleRawBaseURL = server.base();
#pragma once

#include "support/ServeOnThread.h"

#include <httplib.h>

#include <atomic>
#include <string>
#include <thread>

namespace pallinor::test {

class FirstRunSampleServer {
public:
    FirstRunSampleServer() {
        for (const std::string name : {"Dockerfile", "workload.py"}) {
            server_.Get("/main/workload-demo/" + name, [this, name](const httplib::Request&, httplib::Response& reply) {
                ++requests;
                reply.status = name == "Dockerfile" ? dockerfileStatus.load() : scriptStatus.load();
                reply.set_content("new " + name, "text/plain");
            });
        }
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = pallinor::test::serveOnThread(server_);
    }
    ~FirstRunSampleServer() {
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    std::atomic<int> dockerfileStatus{200};
    std::atomic<int> scriptStatus{200};
    std::atomic<int> requests{0};

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

} // namespace pallinor::test
