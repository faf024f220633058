// MemorySize: the package's size helper. mibToBytes(1024) is 1 GiB. Pure, constexpr.
#pragma once

#include <cstdint>

namespace Cofferly {

constexpr std::uint64_t mibToBytes(std::uint64_t mebibytes) {
    return mebibytes * 1'048'576;
}

} // namespace Cofferly
