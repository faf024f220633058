// LinuxCapability: one of the 41 Linux capabilities, CAP_CHOWN (0) to CAP_CHECKPOINT_RESTORE (40), read from its
// name with or without the "CAP_" prefix in any ASCII letter case. parse throws ContainerRuntimeError
// (invalidArgument) for any other text. A plain value.
//   LinuxCapability::parse("net_raw").name();   // "CAP_NET_RAW"
//   LinuxCapability::parse("CAP_FLY");          // throws "unknown Linux capability 'CAP_FLY'"
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace Cofferly {

class LinuxCapability {
public:
    static constexpr std::size_t count = 41;

    static LinuxCapability parse(std::string_view text);
    // The names in the kernel's order, a capability's number being its index.
    static const std::array<std::string_view, count>& allNames();

    std::string_view name() const { return allNames()[number_]; }
    std::size_t number() const { return number_; }

    friend bool operator==(const LinuxCapability&, const LinuxCapability&) = default;

private:
    explicit LinuxCapability(std::size_t number)
        : number_(number) {}

    std::size_t number_;
};

} // namespace Cofferly
