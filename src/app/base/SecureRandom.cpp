/*
 * Fills a buffer from OpenSSL's generator and throws rather than hand back a partly filled one.
 */
#include "app/base/SecureRandom.h"

#include <climits>
#include <openssl/rand.h>

namespace pallinor {

std::vector<std::uint8_t> secureRandomBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t filled = 0;
    while (filled < count) {
        // RAND_bytes takes an int length, so larger requests go in pieces; a count of zero skips
        // the loop.
        const std::size_t chunk = std::min<std::size_t>(count - filled, INT_MAX);
        if (RAND_bytes(bytes.data() + filled, static_cast<int>(chunk)) != 1) {
            throw SecureRandomError();
        }
        filled += chunk;
    }
    return bytes;
}

} // namespace pallinor
