/*
 * Builds a 64-digit identifier from 32 random bytes, formatting each 16-byte half on its own so
 * that each half gets its own zero padding.
 */
#include "ContainerResource/Common/ManagedResource.h"

#include "app/base/SecureRandom.h"

namespace ContainerResource {
namespace {

std::string hexField(const std::uint8_t* bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t index = 0; index < 16; ++index) {
        for (const int nibble : {bytes[index] >> 4, bytes[index] & 0xF}) {
            // Zero digits are dropped until the first nonzero one; later zeros stay.
            if (!text.empty() || nibble != 0) {
                text += digits[nibble];
            }
        }
    }
    if (text.empty()) {
        text = "0";
    }
    // A half whose bytes start 00 0a has 29 digits here and gains three zeros at its end.
    text.resize(32, '0');
    return text;
}

} // namespace

std::string defaultResourceIdentifier() {
    const std::vector<std::uint8_t> bytes = pallinor::secureRandomBytes(32);
    return hexField(bytes.data()) + hexField(bytes.data() + 16);
}

} // namespace ContainerResource
