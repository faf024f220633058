// FakeServiceHost: the fake container services on this message layer's real server half: the API server, the
// images service and the machine service, each listening at <socket dir>/<service name> with its route table,
// answering from the state folder S (FakeServices) and logging each request to S/requests.jsonl, and failing as
// S/faults.json scripts it (ServedRoute.h). In a test it runs in process on a ManualClock, so delays and the
// clients' time-outs move together; pallinor-fake-container-services runs it out of process on the real clock.
// The constructor returns once every socket listens; stop() (or destruction) ends every request and stream.
//   ContainerXPC::ManualClock clock;
//   FakeServiceHost host(socketDirectory, stateDirectory, clock);
//   XPCClient("div.azeva.ririzurud.apiserver").send(request);   // with PALLINOR_XPC_SERVICE_DIR = socketDirectory
#pragma once

#include "ContainerXPC/Clock.h"

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ContainerXPC {
class XPCServer;
}

namespace fakeservices {

class FakeServices;

class FakeServiceHost {
public:
    // The short names the command line's --services takes: "api", "images", "machine".
    static const std::vector<std::string>& allServices();
    // The service name a short name stands for; throws std::invalid_argument for an unknown one.
    static std::string serviceName(const std::string& shortName);

    // Throws std::invalid_argument for an unknown short name, std::runtime_error when a socket does not listen.
    FakeServiceHost(std::filesystem::path socketDirectory, std::filesystem::path stateDirectory,
                    ContainerXPC::Clock& clock, const std::vector<std::string>& services = allServices());
    ~FakeServiceHost();
    FakeServiceHost(const FakeServiceHost&) = delete;
    FakeServiceHost& operator=(const FakeServiceHost&) = delete;

    void stop();

private:
    struct Served {
        std::unique_ptr<ContainerXPC::XPCServer> server;
        std::jthread listening;
    };
    std::unique_ptr<FakeServices> services_;
    std::vector<Served> served_;
};

// Whether a stream socket listens at `path` (the kernel's /proc/net/unix), without connecting to it.
bool isListening(const std::filesystem::path& path);

} // namespace fakeservices
