// WideOffsets: the high 32 bits of a series of 64-bit offsets that never decrease, kept as the indexes at which
// they went up, so a long series stores only the low 32 bits of each offset (a step comes only every 4 GiB).
// Not thread-safe.
//   WideOffsets high;
//   high.note(index, offset);               // for each offset, in order; its low 32 bits are kept elsewhere
//   high.widen(index, low);                 // the whole offset again
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pallinor {

class WideOffsets {
public:
    void note(std::size_t index, std::uint64_t offset) {
        while (steps_.size() < (offset >> 32)) {
            steps_.push_back(index);
        }
    }

    std::uint64_t widen(std::size_t index, std::uint32_t low) const {
        const auto high = std::upper_bound(steps_.begin(), steps_.end(), index) - steps_.begin();
        return (static_cast<std::uint64_t>(high) << 32) | low;
    }

    void clear() { steps_.clear(); }

private:
    // steps_[k]: the first index whose offset is at least (k + 1) * 4 GiB.
    std::vector<std::size_t> steps_;
};

} // namespace pallinor
