// WireFixtures: DNS messages written out byte by byte for the tests: a header, a name in wire form, a whole
// query, and byte arrays joined with "+".
//   const Bytes query = header(7, 0x01, 0, 1) + wireName({"web", "test"}) + Bytes{0, 1, 0, 1};
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DNSServer::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes operator+(Bytes left, const Bytes& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// Each label behind its length, then the zero byte.
inline Bytes wireName(const std::vector<std::string>& labels) {
    Bytes bytes;
    for (const std::string& label : labels) {
        bytes.push_back(static_cast<std::uint8_t>(label.size()));
        bytes.insert(bytes.end(), label.begin(), label.end());
    }
    bytes.push_back(0);
    return bytes;
}

// Twelve bytes: the id, the two flag bytes and the question count; no records.
inline Bytes header(std::uint16_t id, std::uint8_t flags2, std::uint8_t flags3, std::uint16_t questions) {
    return {static_cast<std::uint8_t>(id >> 8),
            static_cast<std::uint8_t>(id),
            flags2,
            flags3,
            static_cast<std::uint8_t>(questions >> 8),
            static_cast<std::uint8_t>(questions),
            0,
            0,
            0,
            0,
            0,
            0};
}

// One question of the given type, class IN.
inline Bytes query(std::uint16_t id, const std::vector<std::string>& labels, std::uint16_t type,
                   std::uint8_t flags2 = 0x01) {
    return header(id, flags2, 0, 1) + wireName(labels) +
           Bytes{static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type), 0, 1};
}

} // namespace DNSServer::test
