// RuntimeProgressEvent: one progress increment reported by the container-runtime package while it pulls, pushes
// or unpacks: a number of items done, of total items, of bytes done or of total bytes. A plain value.
//   handler({RuntimeProgressEvent::addSize(4096), RuntimeProgressEvent::addItems(1)});
#pragma once

#include <cstdint>

namespace Cofferly {

struct RuntimeProgressEvent {
    enum class Kind { addItems, addTotalItems, addSize, addTotalSize };

    Kind kind;
    std::int64_t value;

    static constexpr RuntimeProgressEvent addItems(std::int64_t count) { return {Kind::addItems, count}; }
    static constexpr RuntimeProgressEvent addTotalItems(std::int64_t count) { return {Kind::addTotalItems, count}; }
    static constexpr RuntimeProgressEvent addSize(std::int64_t bytes) { return {Kind::addSize, bytes}; }
    static constexpr RuntimeProgressEvent addTotalSize(std::int64_t bytes) { return {Kind::addTotalSize, bytes}; }
};

} // namespace Cofferly
