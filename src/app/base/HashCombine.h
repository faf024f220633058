// HashCombine: hashing a record over its fields in order, for the std::hash of plain value records.
// Pure and thread-safe. The mix is boost's, widened to 64 bits; values are not stable across runs or builds.
//   std::size_t operator()(const Row& row) const noexcept { return hashValues(row.id, row.name); }
#pragma once

#include <cstddef>
#include <functional>

namespace pallinor {

template<class T>
void hashCombine(std::size_t& seed, const T& value) noexcept {
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template<class... T>
std::size_t hashValues(const T&... values) noexcept {
    std::size_t seed = 0;
    (hashCombine(seed, values), ...);
    return seed;
}

} // namespace pallinor
