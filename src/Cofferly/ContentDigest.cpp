/*
 * Wraps OpenSSL's incremental SHA-256: the constructor starts a context, update feeds it, and
 * digestBytes finalizes it. The text digest and the one-shot functions all end in that same
 * finalization, so a hasher yields one digest, either as text or as bytes.
 */
#include "Cofferly/ContentDigest.h"

#include "app/base/TextPattern.h"

#include <stdexcept>

#include <openssl/evp.h>

namespace Cofferly {

namespace {
constexpr std::string_view prefix = "sha256:";
}

struct ContentHasher::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Freeing accepts null, so this also holds when the context could not be allocated.
    ~State() { EVP_MD_CTX_free(context); }
};

ContentHasher::ContentHasher()
    : state_(std::make_unique<State>()) {
    if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
}

ContentHasher::~ContentHasher() = default;

void ContentHasher::update(std::span<const std::uint8_t> bytes) {
    EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

void ContentHasher::update(std::string_view bytes) {
    EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

std::array<std::uint8_t, 32> ContentHasher::digestBytes() {
    std::array<std::uint8_t, 32> value{};
    EVP_DigestFinal_ex(state_->context, value.data(), nullptr);
    return value;
}

std::string ContentHasher::digest() {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text(prefix);
    for (const std::uint8_t byte : digestBytes()) {
        // The high four bits come first: byte 0xAF is written "af".
        text += hex[byte >> 4];
        text += hex[byte & 0x0F];
    }
    return text;
}

std::string contentDigest(std::span<const std::uint8_t> bytes) {
    ContentHasher hasher;
    hasher.update(bytes);
    return hasher.digest();
}

std::string contentDigest(std::string_view bytes) {
    ContentHasher hasher;
    hasher.update(bytes);
    return hasher.digest();
}

bool isSHA256Digest(std::string_view text) {
    // Compiled once, on first use. Upper-case hex does not match.
    static const pallinor::TextPattern pattern("sha256:[a-f0-9]{64}");
    return pattern.matchesWhole(text);
}

std::string_view digestHex(std::string_view digest) {
    // Cuts off the seven characters of the prefix without checking them; a text shorter than that
    // makes substr throw std::out_of_range.
    return digest.substr(prefix.size());
}

} // namespace Cofferly
