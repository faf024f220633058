// HostFacts: what the machine settings ask of the host: its processor count, its physical memory and whether
// the process may read a file. systemHostFacts() asks the real host each time; tests give their own facts,
// as no test can make a file unreadable to root. Implementations are thread-safe and never fail.
//   MachineConfig::defaultCPUs(systemHostFacts());
#pragma once

#include <cstdint>
#include <string>

namespace ContainerPersistence {

class HostFacts {
public:
    virtual ~HostFacts() = default;
    virtual std::int64_t processorCount() const = 0;
    virtual std::uint64_t physicalMemory() const = 0;
    virtual bool isReadable(const std::string& path) const = 0;
};

const HostFacts& systemHostFacts();

} // namespace ContainerPersistence
