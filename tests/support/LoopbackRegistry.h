// LoopbackRegistry: Debian's docker-registry on 127.0.0.1 at a free port, its storage in a temporary folder, for
// pulls that never reach the public registry (the engine allows plain HTTP to loopback registries). Started by
// the constructor (which waits until /v2/ answers) and stopped by the destructor.
//   LoopbackRegistry registry;
//   docker push registry.host() + "/pallinor/bb:1"
#pragma once

#include "app/process/StreamingProcess.h"
#include "support/TemporaryDirectory.h"

#include <memory>
#include <string>

namespace pallinor::test {

class LoopbackRegistry {
public:
    LoopbackRegistry();
    ~LoopbackRegistry();
    LoopbackRegistry(const LoopbackRegistry&) = delete;
    LoopbackRegistry& operator=(const LoopbackRegistry&) = delete;

    // "127.0.0.1:<port>"
    const std::string& host() const { return host_; }

private:
    TemporaryDirectory storage_;
    std::string host_;
    std::shared_ptr<StreamingProcess> process_;
};

// A TCP port of 127.0.0.1 that nothing listens on right now.
int freeLoopbackPort();
// Whether something accepts connections on this port of 127.0.0.1.
bool loopbackPortAnswers(int port);

} // namespace pallinor::test
