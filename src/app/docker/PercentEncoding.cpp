/*
 * Encodes text byte by byte for a request target: a byte that the chosen set allows is copied, and
 * any other becomes three characters. The sets differ only in what they add to the unreserved
 * characters, which pass in all of them.
 */
#include "app/docker/PercentEncoding.h"

namespace pallinor {
namespace {

bool isUnreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

bool isAllowed(unsigned char byte, PercentEncodingSet set) {
    if (isUnreserved(byte)) {
        return true;
    }
    constexpr std::string_view subDelimiters = "!$&'()*+,;=";
    const bool subDelimiter = subDelimiters.find(static_cast<char>(byte)) != std::string_view::npos;
    switch (set) {
    case PercentEncodingSet::urlPath:
        return subDelimiter || byte == ':' || byte == '@' || byte == '/';
    case PercentEncodingSet::unreserved:
        return false;
    case PercentEncodingSet::buildQuery:
        return byte == '?';
    }
    return false;
}

} // namespace

// "%" is in no set, so text that is already encoded gets encoded again: "%20" becomes "%2520".
// Encode each text once.
std::string percentEncode(std::string_view text, PercentEncodingSet set) {
    constexpr std::string_view hexDigits = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char character : text) {
        // A plain char may be negative from 0x80 on, and the shift below must give an index from 0
        // to 15: 0xC3 yields "C" and "3".
        const auto byte = static_cast<unsigned char>(character);
        if (isAllowed(byte, set)) {
            encoded.push_back(character);
        } else {
            encoded.push_back('%');
            encoded.push_back(hexDigits[byte >> 4]);
            encoded.push_back(hexDigits[byte & 0x0F]);
        }
    }
    return encoded;
}

} // namespace pallinor
