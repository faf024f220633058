/*
 * Checks, measures, decodes and repairs UTF-8, keeping no state between calls. classify turns a
 * lead byte into a sequence length and the range allowed for the second byte, and
 * validPrefixLength walks the following bytes against them; the functions for single sequences,
 * cut-off tails and whole buffers build on these two. The lossy decoders measure the valid prefix
 * first, finish early when it covers the whole input, and otherwise let appendRepaired alternate
 * between copying valid stretches and writing replacement characters.
 */
#include "app/base/Utf8.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace pallinor {
namespace {

// Bytes after the second always range over 80 to BF, so only the second needs bounds of its own.
struct LeadByte {
    std::size_t length = 0;        // 0: never starts a sequence
    std::uint8_t secondLow = 0x80; // the second byte's range depends on the lead byte
    std::uint8_t secondHigh = 0xBF;
};

// The narrowed second-byte ranges shut out forms that look right by length alone: below A0 after
// E0, or below 90 after F0, the character would fit a shorter sequence; ED stops at 9F to exclude
// the surrogates and F4 at 8F to stay within U+10FFFF. The bytes 80 to C1 and F5 to FF fall
// through to length 0.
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
    // Has to come before the E1 to EF test, which would accept ED with the full second-byte range.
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

Utf8Character utf8CharacterAt(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    const std::size_t length = wellFormedSequenceLength(bytes.substr(at));
    if (length == 0) {
        // The step is one byte however long the ill-formed run is, so a caller advancing by the
        // length still moves on.
        return {0xFFFD, 1};
    }
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
    char32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        point = (point << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3F);
    }
    return {point, length};
}

std::size_t incompleteSequenceSuffixLength(std::string_view bytes) {
    // A sequence has at most four bytes, so one that is cut short shows at most three of them.
    const std::size_t start = bytes.size() > 3 ? bytes.size() - 3 : 0;
    for (std::size_t i = start; i < bytes.size(); ++i) {
        const std::string_view tail = bytes.substr(i);
        const LeadByte lead = classify(static_cast<std::uint8_t>(tail[0]));
        // For 61 E2 82 this fails at 61, complete by itself, and holds at E2: three bytes
        // promised, two present, both fitting, so the result is 2.
        if (lead.length > tail.size() && validPrefixLength(tail, lead) == tail.size()) {
            return tail.size();
        }
    }
    return 0;
}

namespace {

// Whether the `words` eight-byte words at `at` are all ASCII.
bool asciiWords(const char* at, std::size_t words) {
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    std::uint64_t any = 0;
    for (std::size_t index = 0; index < words; ++index) {
        std::uint64_t word = 0;
        // memcpy because the address need not be aligned for a 64-bit read.
        std::memcpy(&word, at + index * sizeof word, sizeof word);
        any |= word;
    }
    return (any & highBits) == 0;
}

} // namespace

std::size_t validUtf8PrefixLength(std::string_view bytes) {
    constexpr std::size_t wordSize = sizeof(std::uint64_t);
    constexpr std::size_t blockWords = 16;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Command output is mostly ASCII: eight bytes at a time until a byte with its high bit set, and once a
        // run of ASCII has begun, 128 at a time (text of other scripts never pays for the wide test).
        if (i + wordSize <= bytes.size() && asciiWords(bytes.data() + i, 1)) {
            i += wordSize;
            while (i + blockWords * wordSize <= bytes.size() && asciiWords(bytes.data() + i, blockWords)) {
                i += blockWords * wordSize;
            }
            while (i + wordSize <= bytes.size() && asciiWords(bytes.data() + i, 1)) {
                i += wordSize;
            }
        }
        if (i == bytes.size()) {
            break;
        }
        if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = wellFormedSequenceLength(bytes.substr(i));
        if (length == 0) {
            return i;
        }
        i += length;
    }
    return bytes.size();
}

bool isValidUtf8(std::string_view bytes) {
    return validUtf8PrefixLength(bytes) == bytes.size();
}

namespace {

// Appends bytes[from...] to text, each maximal ill-formed subpart as one U+FFFD.
void appendRepaired(std::string& text, std::string_view bytes, std::size_t from) {
    std::size_t i = from;
    while (i < bytes.size()) {
        const std::size_t valid = validUtf8PrefixLength(bytes.substr(i));
        text.append(bytes.substr(i, valid));
        i += valid;
        if (i == bytes.size()) {
            break;
        }
        const std::string_view rest = bytes.substr(i);
        const LeadByte lead = classify(static_cast<std::uint8_t>(rest[0]));
        text += replacementCharacter;
        // E2 82 41 gives one replacement for two bytes, then "A"; F0 80 80 gives three, as 80 can
        // neither follow F0 nor lead. At least one byte is consumed each time, so the loop ends.
        i += lead.length == 0 ? 1 : validPrefixLength(rest, lead);
    }
}

} // namespace

std::string decodeUtf8Lossy(std::string_view bytes) {
    const std::size_t valid = validUtf8PrefixLength(bytes);
    if (valid == bytes.size()) {
        return std::string(bytes);
    }
    std::string text;
    // A bad byte grows from one byte to three, so the two extra bytes cover a single one-byte
    // repair without reallocation.
    text.reserve(bytes.size() + 2);
    text.append(bytes.substr(0, valid));
    appendRepaired(text, bytes, valid);
    return text;
}

std::string repairUtf8(std::string bytes) {
    const std::size_t valid = validUtf8PrefixLength(bytes);
    if (valid == bytes.size()) {
        // Returning a by-value parameter moves it, so valid text is not copied again.
        return bytes;
    }
    std::string text;
    text.reserve(bytes.size() + 2);
    text.append(bytes, 0, valid);
    appendRepaired(text, bytes, valid);
    return text;
}

} // namespace pallinor
