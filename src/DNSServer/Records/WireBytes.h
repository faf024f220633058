// WireBytes: big-endian integers in a byte array that the caller has sized, as every field of a DNS message is
// written. writeBigEndian answers false when the value does not fit behind `offset`; readBigEndian gives no value
// when too few bytes are left. Pure.
//   if (!writeBigEndian<std::uint16_t>(buffer, offset, 1)) throw DNSBindError::marshalFailure("Question", "type");
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace DNSServer {

template<class Integer>
bool writeBigEndian(std::vector<std::uint8_t>& buffer, std::size_t offset, Integer value) {
    if (offset > buffer.size() || buffer.size() - offset < sizeof(Integer)) {
        return false;
    }
    for (std::size_t index = 0; index < sizeof(Integer); ++index) {
        buffer[offset + index] = static_cast<std::uint8_t>(value >> (8 * (sizeof(Integer) - 1 - index)));
    }
    return true;
}

template<class Integer>
std::optional<Integer> readBigEndian(std::span<const std::uint8_t> buffer, std::size_t offset) {
    if (offset > buffer.size() || buffer.size() - offset < sizeof(Integer)) {
        return std::nullopt;
    }
    Integer value = 0;
    for (std::size_t index = 0; index < sizeof(Integer); ++index) {
        value = static_cast<Integer>((value << 8) | buffer[offset + index]);
    }
    return value;
}

} // namespace DNSServer
