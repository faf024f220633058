// SecureRandom: bytes from the operating system's cryptographic random source (through OpenSSL).
// Thread-safe; throws SecureRandomError when the source fails, never returns weak bytes.
//   std::vector<std::uint8_t> key = pallinor::secureRandomBytes(32);
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace pallinor {

class SecureRandomError : public std::runtime_error {
public:
    SecureRandomError()
        : std::runtime_error("The secure random source failed.") {}
};

std::vector<std::uint8_t> secureRandomBytes(std::size_t count);

} // namespace pallinor
