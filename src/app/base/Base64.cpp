/*
 * Converts bytes to padded Base64 text and back, three bytes to four digits of six bits each. The
 * encoder indexes the alphabet and the decoder uses its inverse, built from the same string at
 * compile time. Decoding accepts only the exact text the encoder would produce and gives nullopt
 * for anything else.
 */
#include "app/base/Base64.h"

#include <algorithm>
#include <array>

namespace pallinor {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Cannot clash with a digit, whose values end at 63.
constexpr std::uint8_t invalid = 0xFF;

constexpr std::array<std::uint8_t, 256> decodingTable() {
    std::array<std::uint8_t, 256> table{};
    table.fill(invalid);
    for (std::size_t index = 0; index < alphabet.size(); ++index) {
        table[static_cast<unsigned char>(alphabet[index])] = static_cast<std::uint8_t>(index);
    }
    return table;
}

} // namespace

std::string encodeBase64(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Rounds up to whole groups: 4 bytes give 6 / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t index = 0; index < bytes.size(); index += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - index);
        std::uint32_t group = std::uint32_t{bytes[index]} << 16;
        if (count > 1) {
            group |= std::uint32_t{bytes[index + 1]} << 8;
        }
        if (count > 2) {
            group |= bytes[index + 2];
        }
        for (std::size_t digit = 0; digit < 4; ++digit) {
            // A group of count bytes fills count + 1 digits. The single byte 0x4D gives the values
            // 19 and 16, then two pads: "TQ==".
            text.push_back(digit <= count ? alphabet[(group >> (18 - 6 * digit)) & 0x3F] : '=');
        }
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    static constexpr std::array<std::uint8_t, 256> table = decodingTable();
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    // Stops at two, so a third "=" stays among the digits and is rejected by the table.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    const std::size_t digits = text.size() - padding;
    for (std::size_t index = 0; index < digits; ++index) {
        const std::uint8_t value = table[static_cast<unsigned char>(text[index])];
        if (value == invalid) {
            return std::nullopt;
        }
        group = (group << 6) | value;
        if (index % 4 == 3) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 16));
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
            bytes.push_back(static_cast<std::uint8_t>(group));
            group = 0;
        }
    }
    // A last group of two or three digits; the bits the padding stands for must be zero (canonical form).
    switch (digits % 4) {
    // Two digits carry 12 bits, one byte and four spare: "TQ==" gives 0x4D0 and the byte 0x4D,
    // while "TR==" gives 0x4D1 and is refused.
    case 2:
        if ((group & 0x0F) != 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 4));
        break;
    // Three digits carry 18 bits, two bytes and two spare.
    case 3:
        if ((group & 0x03) != 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 10));
        bytes.push_back(static_cast<std::uint8_t>(group >> 2));
        break;
    // Only a remainder of 0 gets here, empty text included, since the length is a multiple of four
    // and at most two characters are padding.
    default:
        break;
    }
    return bytes;
}

} // namespace pallinor
