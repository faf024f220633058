#include "app/base/Utf8.h"

#include <cstdint>

namespace pallinor {
namespace {

struct LeadByte {
    std::size_t length = 0;        // 0: never starts a sequence
    std::uint8_t secondLow = 0x80; // the second byte's range depends on the lead byte
    std::uint8_t secondHigh = 0xBF;
};

LeadByte classify(std::uint8_t lead) {
    if (lead < 0x80) {
        return {1};
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2};
    }
    if (lead == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (lead == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {3};
    }
    if (lead == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {4};
    }
    if (lead == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {};
}

// How many bytes from the start form a prefix of a well-formed sequence (at least 1 when the lead is valid).
std::size_t validPrefixLength(std::string_view bytes, const LeadByte& lead) {
    std::size_t taken = 1;
    while (taken < lead.length && taken < bytes.size()) {
        const auto byte = static_cast<std::uint8_t>(bytes[taken]);
        const std::uint8_t low = taken == 1 ? lead.secondLow : 0x80;
        const std::uint8_t high = taken == 1 ? lead.secondHigh : 0xBF;
        if (byte < low || byte > high) {
            break;
        }
        ++taken;
    }
    return taken;
}

} // namespace

std::size_t wellFormedSequenceLength(std::string_view bytes) {
    if (bytes.empty()) {
        return 0;
    }
    const LeadByte lead = classify(static_cast<std::uint8_t>(bytes[0]));
    if (lead.length == 0) {
        return 0;
    }
    return validPrefixLength(bytes, lead) == lead.length ? lead.length : 0;
}

std::size_t incompleteSequenceSuffixLength(std::string_view bytes) {
    const std::size_t start = bytes.size() > 3 ? bytes.size() - 3 : 0;
    for (std::size_t i = start; i < bytes.size(); ++i) {
        const std::string_view tail = bytes.substr(i);
        const LeadByte lead = classify(static_cast<std::uint8_t>(tail[0]));
        if (lead.length > tail.size() && validPrefixLength(tail, lead) == tail.size()) {
            return tail.size();
        }
    }
    return 0;
}

std::string decodeUtf8Lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::string_view rest = bytes.substr(i);
        const LeadByte lead = classify(static_cast<std::uint8_t>(rest[0]));
        if (lead.length == 0) {
            text += replacementCharacter;
            ++i;
            continue;
        }
        const std::size_t prefix = validPrefixLength(rest, lead);
        if (prefix == lead.length) {
            text.append(rest.substr(0, prefix));
        } else {
            text += replacementCharacter;
        }
        i += prefix;
    }
    return text;
}

} // namespace pallinor
