/*
 * Makes, parses and prints 16-byte identifiers. Parsing and printing share one rule for where
 * hyphens stand, counted in characters of the text, so printed text parses back to the same value.
 * The hash covers the same bytes that equality compares, so equal values hash alike.
 */
#include "app/base/UUID.h"

#include "app/base/HexDigit.h"
#include "app/base/SecureRandom.h"

#include <algorithm>

namespace pallinor {

namespace {

// Where the hyphens of the text form stand.
bool isHyphenPosition(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

} // namespace

UUID UUID::random() {
    const std::vector<std::uint8_t> random = secureRandomBytes(16);
    Bytes bytes{};
    std::copy(random.begin(), random.end(), bytes.begin());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return UUID(bytes);
}

std::optional<UUID> UUID::parse(std::string_view text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (isHyphenPosition(index)) {
            if (text[index] != '-') {
                return std::nullopt;
            }
            continue;
        }
        const int value = hexDigitValue(text[index]);
        if (value < 0) {
            return std::nullopt;
        }
        // Two digits fill a byte, high half first: for "9B" the first stores 0x90 and the second
        // adds 0x0B, giving 0x9B. The 36 characters less four hyphens leave 32 digits, exactly 16
        // bytes.
        bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] | (nibble % 2 == 0 ? value << 4 : value));
        ++nibble;
    }
    return UUID(bytes);
}

std::string UUID::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t index = 0; index < bytes_.size(); ++index) {
        // Tests the length written so far, not the byte index: after four bytes it is 8, and the
        // first hyphen goes in.
        if (isHyphenPosition(text.size())) {
            text.push_back('-');
        }
        text.push_back(digits[bytes_[index] >> 4]);
        text.push_back(digits[bytes_[index] & 0x0F]);
    }
    return text;
}

} // namespace pallinor

std::size_t std::hash<pallinor::UUID>::operator()(const pallinor::UUID& id) const noexcept {
    const auto& bytes = id.bytes();
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
