// Base64: bytes as text in the standard alphabet with "=" padding (RFC 4648, section 4), for byte values
// stored in text formats. Decoding is strict: no white space, no other alphabet, canonical padding only.
// Pure and thread-safe.
//   std::string text = encodeBase64(bytes);                              // "AAEC"
//   std::optional<std::vector<std::uint8_t>> back = decodeBase64(text);  // none when not Base64
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

std::string encodeBase64(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

} // namespace pallinor
