// RegistryStub: a loopback HTTP server (cpp-httplib) that answers what `docker search` and `docker login` ask of
// a registry: the v1 search path with one fixed hit, and the v2 ping behind Basic authentication with one user
// and password. A ping can be made to hang, so a login runs into its time-out. Stopped and joined in the
// destructor.
//   RegistryStub stub("pallinor", "s3cret");
//   DockerCLI::loginRegistry(stub.host(), "pallinor", "s3cret", 5);
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace pallinor::test {

class RegistryStub {
public:
    RegistryStub(std::string username, std::string password);
    ~RegistryStub();
    RegistryStub(const RegistryStub&) = delete;
    RegistryStub& operator=(const RegistryStub&) = delete;

    // "127.0.0.1:<port>"
    const std::string& host() const { return host_; }
    void setPingHangs(bool hangs) { pingHangs_ = hangs; }

private:
    std::unique_ptr<httplib::Server> server_;
    std::string host_;
    std::atomic<bool> pingHangs_{false};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace pallinor::test
