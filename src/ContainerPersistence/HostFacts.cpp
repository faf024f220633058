/*
 * Answers the host questions from the operating system through sysconf and access, using one
 * shared object without state.
 */
#include "ContainerPersistence/HostFacts.h"

#include <unistd.h>

namespace ContainerPersistence {
namespace {

class SystemHostFacts : public HostFacts {
public:
    std::int64_t processorCount() const override { return sysconf(_SC_NPROCESSORS_ONLN); }
    std::uint64_t physicalMemory() const override {
        // Both factors are widened before multiplying, so the byte count is computed in 64
        // unsigned bits.
        return static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE));
    }
    bool isReadable(const std::string& path) const override { return access(path.c_str(), R_OK) == 0; }
};

} // namespace

const HostFacts& systemHostFacts() {
    static const SystemHostFacts facts;
    return facts;
}

} // namespace ContainerPersistence
