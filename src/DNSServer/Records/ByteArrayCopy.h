// ByteArrayCopy: raw copies of plain fixed-size values and byte arrays into and out of a byte array, in host
// memory order. Each gives the offset behind what it copied, or no value when the array is too short (an offset
// outside the array included). The wire coding does not use them; they serve code that lays out its own bytes.
//   std::vector<std::uint8_t> bytes(8);
//   copyIn(bytes, std::uint32_t{7}, 4);                  // 8
//   copyOut<std::uint32_t>(bytes, 4)->second;            // 7
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace DNSServer {

namespace detail {
inline bool fits(std::size_t arraySize, std::size_t offset, std::size_t length) {
    return offset <= arraySize && arraySize - offset >= length;
}
} // namespace detail

template<class Value>
requires std::is_trivially_copyable_v<Value> std::optional<std::size_t>
copyIn(std::vector<std::uint8_t>& array, const Value& value, std::size_t offset = 0) {
    if (!detail::fits(array.size(), offset, sizeof(Value))) {
        return std::nullopt;
    }
    std::memcpy(array.data() + offset, &value, sizeof(Value));
    return offset + sizeof(Value);
}

inline std::optional<std::size_t> copyIn(std::vector<std::uint8_t>& array, std::span<const std::uint8_t> buffer,
                                         std::size_t offset = 0) {
    if (!detail::fits(array.size(), offset, buffer.size())) {
        return std::nullopt;
    }
    std::copy(buffer.begin(), buffer.end(), array.begin() + static_cast<std::ptrdiff_t>(offset));
    return offset + buffer.size();
}

template<class Value>
requires std::is_trivially_copyable_v<Value> std::optional<std::pair<std::size_t, Value>>
copyOut(std::span<const std::uint8_t> array, std::size_t offset = 0) {
    if (!detail::fits(array.size(), offset, sizeof(Value))) {
        return std::nullopt;
    }
    Value value;
    std::memcpy(&value, array.data() + offset, sizeof(Value));
    return std::pair{offset + sizeof(Value), value};
}

// Fills all of `buffer` from `offset`.
inline std::optional<std::size_t> copyOut(std::span<const std::uint8_t> array, std::span<std::uint8_t> buffer,
                                          std::size_t offset = 0) {
    if (!detail::fits(array.size(), offset, buffer.size())) {
        return std::nullopt;
    }
    std::memcpy(buffer.data(), array.data() + offset, buffer.size());
    return offset + buffer.size();
}

} // namespace DNSServer
