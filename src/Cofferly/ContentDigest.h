// ContentDigest: the SHA-256 of content, written "sha256:" and 64 lower-case hex digits as OCI descriptors carry
// it, computed in one go or over pieces as they arrive. isSHA256Digest tells whether a text is such a digest,
// which makes it safe as a file name or a URL path component. A hasher is one value for one thread.
//   ContentHasher hasher;
//   hasher.update(chunk);   // as often as needed
//   hasher.digest() == descriptor.digest
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace Cofferly {

class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view bytes);
    // The digest of everything fed so far; the hasher takes no more after it.
    std::string digest();
    // The same digest as its 32 bytes.
    std::array<std::uint8_t, 32> digestBytes();

private:
    struct State;
    std::unique_ptr<State> state_;
};

std::string contentDigest(std::span<const std::uint8_t> bytes);
std::string contentDigest(std::string_view bytes);

bool isSHA256Digest(std::string_view text);
// The 64 hex digits of a digest that isSHA256Digest accepts.
std::string_view digestHex(std::string_view digest);

} // namespace Cofferly
