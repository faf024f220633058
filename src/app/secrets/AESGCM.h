// AESGCM: sealing bytes with AES-GCM (OpenSSL) in the combined layout: a 12-byte nonce, the ciphertext, a
// 16-byte tag, with no associated data. The key's length picks AES-128, AES-192 or AES-256 (16, 24, 32 bytes);
// any other length seals and opens nothing. Pure and thread-safe; failures give nothing, never throw.
//   std::optional<std::vector<std::uint8_t>> box = sealAESGCM(key, "{}");
//   std::optional<std::string> text = openAESGCM(key, *box);
#pragma once

#include "app/secrets/SymmetricKeyStore.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

inline constexpr std::size_t aesGCMNonceSize = 12;
inline constexpr std::size_t aesGCMTagSize = 16;
// A box holds at least its nonce and tag; anything shorter is not one.
inline constexpr std::size_t aesGCMMinimumSealedSize = aesGCMNonceSize + aesGCMTagSize;

// Seals under a fresh random nonce; nothing when the key's length is wrong or the random source fails.
std::optional<std::vector<std::uint8_t>> sealAESGCM(const SymmetricKey& key, std::string_view plaintext);
// The same with the nonce given (exactly 12 bytes), for checking the layout against other implementations.
std::optional<std::vector<std::uint8_t>> sealAESGCM(const SymmetricKey& key, std::span<const std::uint8_t> nonce,
                                                    std::string_view plaintext);
// Nothing when the box is too short, the key's length is wrong or the tag does not authenticate the bytes.
std::optional<std::string> openAESGCM(const SymmetricKey& key, std::span<const std::uint8_t> sealed);

} // namespace pallinor
