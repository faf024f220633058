// LoopbackRegistry: Debian's docker-registry on a loopback address (127.0.0.1 at a free port unless told
// otherwise), its storage in a temporary folder, for pulls that never reach the public registry (the engine allows
// plain HTTP to loopback registries). Started by the constructor (which waits until /v2/ answers) and stopped by
// the destructor. On port 80 its references carry no port, as clients that send a host with a port to HTTPS need.
//   LoopbackRegistry registry;                      // or LoopbackRegistry registry("127.0.0.2", 80);  (root only)
//   docker push registry.host() + "/pallinor/bb:1"
#pragma once

#include "app/process/StreamingProcess.h"
#include "support/TemporaryDirectory.h"

#include <memory>
#include <string>

namespace pallinor::test {

class LoopbackRegistry {
public:
    // Port 0 picks a free port of the address.
    explicit LoopbackRegistry(const std::string& address = "127.0.0.1", int port = 0);
    ~LoopbackRegistry();
    LoopbackRegistry(const LoopbackRegistry&) = delete;
    LoopbackRegistry& operator=(const LoopbackRegistry&) = delete;

    // "127.0.0.1:<port>", or the address alone on port 80.
    const std::string& host() const { return host_; }

private:
    TemporaryDirectory storage_;
    std::string host_;
    std::shared_ptr<StreamingProcess> process_;
};

// A TCP port of the loopback address that nothing listens on right now.
int freeLoopbackPort(const std::string& address = "127.0.0.1");
// Whether something accepts connections on this port of the loopback address.
bool loopbackPortAnswers(int port, const std::string& address = "127.0.0.1");

} // namespace pallinor::test
