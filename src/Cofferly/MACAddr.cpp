/*
 * Reads and writes a six-byte hardware address two hex digits at a time. The JSON reader reaches
 * the same parse through the address template shared with the IP types.
 */
#include "Cofferly/MACAddr.h"

#include "Cofferly/IPAddress.h"
#include "app/base/HexDigit.h"

namespace Cofferly {

std::optional<MACAddr> MACAddr::parse(std::string_view text) {
    // Six pairs and five separators make 17 characters. Checking this first keeps the indexing
    // below in range.
    if (text.size() != 17 || (text[2] != ':' && text[2] != '-')) {
        return std::nullopt;
    }
    const char separator = text[2];
    Bytes bytes{};
    for (std::size_t pair = 0; pair < bytes.size(); ++pair) {
        const std::size_t at = pair * 3;
        const int high = pallinor::hexDigitValue(text[at]);
        const int low = pallinor::hexDigitValue(text[at + 1]);
        // Later separators must equal the first, so mixed ones fail. The last pair, at 15 and 16,
        // has none after it.
        if (high < 0 || low < 0 || (pair + 1 < bytes.size() && text[at + 2] != separator)) {
            return std::nullopt;
        }
        // "ac" gives 10 * 16 + 12 = 172.
        bytes[pair] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return MACAddr(bytes);
}

MACAddr MACAddr::fromJSON(const pallinor::ValueReader& value) {
    return detail::readAddressText<MACAddr>(value, "MAC address");
}

std::string MACAddr::text() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes_) {
        if (!text.empty()) {
            text += ':';
        }
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

} // namespace Cofferly
