/*
 * Turns domain names from dotted text, label lists or message bytes into lower-cased labels, and
 * writes them back as text or bytes. Text is split first, and every list of labels, parsed or
 * decoded, then goes through fromLabels, so the length limits are enforced in one place. The
 * dotted-text constructor alone adds the pattern check. Encoding relies on size() matching what
 * appendBuffer writes, and decoding replaces the name only once the whole encoded name has been
 * accepted.
 */
#include "DNSServer/Records/DNSName.h"

#include "DNSServer/Records/DNSBindError.h"
#include "app/base/HashCombine.h"
#include "app/base/TextPattern.h"
#include "app/base/UnicodeText.h"
#include "app/base/Utf8.h"

#include <optional>

namespace DNSServer {

namespace {

constexpr std::size_t maximumLabelBytes = 63;
// Counts the length byte before each label and the closing zero byte, not just the text.
constexpr std::size_t maximumNameBytes = 255;
constexpr std::uint8_t pointerMarker = 0xC0;
constexpr int maximumPointers = 10;

// Splits on "." keeping empty parts, after dropping one final dot; the empty text gives no labels.
std::vector<std::string> dottedLabels(std::string_view text) {
    // "a.." loses one dot and still yields "a" and an empty label, which is refused later; "."
    // becomes empty and so means the root.
    if (!text.empty() && text.back() == '.') {
        text.remove_suffix(1);
    }
    std::vector<std::string> labels;
    if (text.empty()) {
        return labels;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        labels.emplace_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) {
            return labels;
        }
        start = dot + 1;
    }
}

std::string joined(const std::vector<std::string>& labels) {
    std::string text;
    for (std::size_t index = 0; index < labels.size(); ++index) {
        text += index == 0 ? "" : ".";
        text += labels[index];
    }
    return text;
}

} // namespace

DNSName::DNSName(std::string_view text) {
    static const pallinor::TextPattern labelPattern("[a-zA-Z0-9](?:[a-zA-Z0-9_-]*[a-zA-Z0-9])?");
    std::vector<std::string> labels = dottedLabels(text);
    for (const std::string& label : labels) {
        // An empty label fails here too. "_tcp" is refused for its leading underscore, though
        // fromMessageText accepts it.
        if (!labelPattern.matchesWhole(label)) {
            throw DNSBindError::invalidName("label must start and end with a letter or digit: \"" + label + "\"");
        }
    }
    *this = fromLabels(std::move(labels));
}

DNSName DNSName::fromLabels(std::vector<std::string> labels) {
    // The checks run on the lower-cased labels: a case mapping may change a label's byte count, and the limits
    // hold for what is stored and written.
    std::vector<std::string> lowered;
    lowered.reserve(labels.size());
    // Starts at 1 for the closing zero byte; "web" and "test" then add 4 and 5, giving 10.
    std::size_t size = 1;
    for (const std::string& label : labels) {
        std::string lower = pallinor::lowercased(label);
        if (lower.empty()) {
            throw DNSBindError::invalidName("empty label");
        }
        if (lower.size() > maximumLabelBytes) {
            throw DNSBindError::invalidName("label too long: \"" + label + "\"");
        }
        size += lower.size() + 1;
        lowered.push_back(std::move(lower));
    }
    if (size > maximumNameBytes) {
        throw DNSBindError::invalidName("name too long");
    }
    DNSName name;
    name.labels_ = std::move(lowered);
    return name;
}

DNSName DNSName::fromMessageText(std::string_view text) {
    return fromLabels(dottedLabels(text));
}

std::size_t DNSName::size() const {
    std::size_t size = 1;
    for (const std::string& label : labels_) {
        size += label.size() + 1;
    }
    return size;
}

std::string DNSName::description() const {
    return joined(labels_) + ".";
}

std::string DNSName::pqdn() const {
    return joined(labels_);
}

std::size_t DNSName::appendBuffer(std::vector<std::uint8_t>& buffer, std::size_t offset) const {
    std::size_t position = offset;
    for (const std::string& label : labels_) {
        // The position is compared first because the unsigned subtraction would wrap if it lay
        // past the end. The extra 1 is the length byte. A failure leaves the labels already
        // written in the buffer.
        if (position > buffer.size() || buffer.size() - position < label.size() + 1) {
            throw DNSBindError::marshalFailure("DNSName", "label");
        }
        buffer[position++] = static_cast<std::uint8_t>(label.size());
        for (const char byte : label) {
            buffer[position++] = static_cast<std::uint8_t>(byte);
        }
    }
    if (position >= buffer.size()) {
        throw DNSBindError::marshalFailure("DNSName", "terminator");
    }
    buffer[position++] = 0;
    // Callers reserve space from size(), so a difference between the two calculations must not
    // pass unnoticed.
    if (position != offset + size()) {
        throw DNSBindError::unexpectedOffset("DNSName", offset + size(), position);
    }
    return position;
}

std::size_t DNSName::bindBuffer(std::span<const std::uint8_t> buffer, std::size_t offset, std::size_t messageStart) {
    std::vector<std::string> labels;
    // Holds the offset behind the first pointer. Later pointers must not change it, because the
    // caller's data goes on after the first one, wherever the rest of the name is stored.
    std::optional<std::size_t> resume;
    int pointers = 0;
    std::size_t position = offset;
    while (position < buffer.size()) {
        const std::uint8_t length = buffer[position];
        if (length >= pointerMarker) {
            const auto failPointer = [] {
                return DNSBindError::unmarshalFailure("DNSName", "pointer");
            };
            // A pointer takes two bytes, so the second must exist as well. The count covers the
            // whole name, and the eleventh pointer fails.
            if (position + 1 >= buffer.size() || ++pointers > maximumPointers) {
                throw failPointer();
            }
            // The low six bits of the first byte and all of the second form a 14-bit offset: 0xC1
            // 0x02 gives 258.
            const std::size_t target =
                messageStart + (static_cast<std::size_t>(length & 0x3F) << 8 | buffer[position + 1]);
            if (!resume) {
                resume = position + 2;
            }
            // Only backward pointers are followed, so no chain can loop.
            if (target >= position || target >= buffer.size()) {
                throw failPointer();
            }
            position = target;
            continue;
        }
        // The zero byte ends the name; if it comes first, the result is the root. Without a
        // pointer, the caller goes on right behind it.
        if (length == 0) {
            *this = fromLabels(std::move(labels));
            return resume ? *resume : position + 1;
        }
        // The loop condition keeps position below the buffer size, so this subtraction cannot
        // wrap.
        if (buffer.size() - position - 1 < length) {
            throw DNSBindError::unmarshalFailure("DNSName", "label");
        }
        std::string label(reinterpret_cast<const char*>(buffer.data() + position + 1), length);
        if (!pallinor::isValidUtf8(label)) {
            throw DNSBindError::unmarshalFailure("DNSName", "label");
        }
        labels.push_back(std::move(label));
        position += 1 + length;
    }
    // Reached when the bytes run out before a closing zero, or when the offset starts at or past
    // the end.
    throw DNSBindError::unmarshalFailure("DNSName", "name");
}

} // namespace DNSServer

// Labels are stored lower-cased, so names differing only in ASCII case compare equal and hash
// alike.
std::size_t std::hash<DNSServer::DNSName>::operator()(const DNSServer::DNSName& name) const noexcept {
    std::size_t seed = name.labels().size();
    for (const std::string& label : name.labels()) {
        pallinor::hashCombine(seed, label);
    }
    return seed;
}
