// MachineClient: the client of the container system's machine service, of which the command-line backend asks
// one thing, a machine's boot settings, before it falls back to `container machine inspect`. A new client
// serves each call. UnavailableMachineClient stands in where no machine service exists (Linux): it fails at
// once, so the fallback always runs and nothing waits.
//   std::unique_ptr<MachineClient> client = std::make_unique<UnavailableMachineClient>();
//   client->inspectBootConfig("dev");   // throws MachineClientError
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace pallinor {

class MachineClientError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MachineClient {
public:
    enum class HomeMountOption { ro, rw, none };

    // A machine's boot settings as the service keeps them.
    struct BootConfig {
        std::int64_t cpus = 0;
        std::uint64_t memoryBytes = 0;
        HomeMountOption homeMount = HomeMountOption::rw;
        bool virtualization = false;
        std::optional<std::string> kernelPath{};
    };

    virtual ~MachineClient() = default;
    // Throws MachineClientError when the service cannot be reached or does not know the machine.
    virtual BootConfig inspectBootConfig(const std::string& id) = 0;
};

class UnavailableMachineClient : public MachineClient {
public:
    BootConfig inspectBootConfig(const std::string& id) override;
};

} // namespace pallinor
