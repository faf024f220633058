/*
 * Judges one option value or list entry at a time, answering with nothing for a pass or with the
 * text to show. The form of a value is tested here by patterns or by splitting, and values that
 * need converting are also given to the matching function in DockerRunValueParsers, so both sides
 * agree on units and ranges. Some checks are stricter than their parser, because a parser may
 * replace or leave out a part it cannot read. Between calls only the patterns, built on first use,
 * and the file answers kept by isReadableTextFile survive.
 */
#include "app/docker/DockerRunValidation.h"

#include "app/base/DecimalInteger.h"
#include "app/base/HexDigit.h"
#include "app/base/TextPattern.h"
#include "app/base/UnicodeText.h"
#include "app/docker/DockerRunValueParsers.h"

#include <arpa/inet.h>

#include <algorithm>
#include <vector>

namespace pallinor::DockerRunValidation {

namespace P = DockerRunValueParsers;

namespace {

ValidationMessage message(const char* text) {
    return std::string(text);
}

// Takes the condition for passing, not for failing: true gives std::nullopt, which callers read as
// "no complaint".
ValidationMessage unless(bool passes, const char* text) {
    return passes ? std::nullopt : message(text);
}

// The empty test is needed because std::all_of is true for an empty range. Comparing with '0' and
// '9' keeps the answer independent of the process locale.
bool isASCIIDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ASCII digits that also read as a 64-bit number, so the body can carry them.
bool isUnsignedWholeNumber(std::string_view text) {
    // The digit test comes first to refuse signs; the parse then refuses digit runs too long for
    // 64 bits, such as 99999999999999999999.
    return isASCIIDigits(text) && parseDecimalInteger(text).has_value();
}

// Keeps empty pieces, so "a::b" gives "a", "" and "b", and returns at least one piece, which lets
// callers use back() untested. The pieces are views into `text` and must not outlive it.
std::vector<std::string_view> splitAll(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t found = text.find(separator); found != std::string_view::npos;
         found = text.find(separator, start)) {
        pieces.push_back(text.substr(start, found - start));
        start = found + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

bool parsesAsAddress(int family, std::string_view value) {
    unsigned char address[16];
    // inet_pton needs a terminated string, hence the copy, and answers 1 only for a well-formed
    // address. The 16-byte buffer is the size of an IPv6 address, so it also holds the four bytes
    // of an IPv4 one.
    return inet_pton(family, std::string(value).c_str(), address) == 1;
}

} // namespace

std::optional<std::string> nonEmpty(std::string_view text) {
    std::string trimmed = trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

// Only the count of digits matters, not where the separators stand, so one loop serves the plain,
// paired and dotted forms. Any other character, or a count other than 12, gives nothing.
std::optional<std::string> normalizedMACAddress(std::string_view text) {
    std::string digits;
    for (const char c : trimmingWhitespaceAndNewlines(text)) {
        if (hexDigitValue(c) >= 0) {
            digits.push_back(c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c);
        } else if (c != ':' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    if (digits.size() != 12) {
        return std::nullopt;
    }
    std::string normalized;
    for (std::size_t pair = 0; pair < 6; ++pair) {
        if (pair > 0) {
            normalized.push_back(':');
        }
        // Digits 0-1 form the first pair and digits 10-11 the sixth, each after the first preceded
        // by ":".
        normalized.append(digits, pair * 2, 2);
    }
    return normalized;
}

ValidationMessage validateIPAddress(std::string_view value) {
    if (value.find(':') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::vector<std::string_view> pieces = splitAll(value, '.');
    const bool dottedQuad = pieces.size() == 4 && std::all_of(pieces.begin(), pieces.end(), [](std::string_view piece) {
                                const std::optional<std::int64_t> number = parseDecimalInteger(piece);
                                return number && *number >= 0 && *number <= 255;
                            });
    return unless(dottedQuad, "Use a valid IPv4 or IPv6 address.");
}

ValidationMessage validateIPv4Address(std::string_view value) {
    return unless(parsesAsAddress(AF_INET, value), "Use a valid IPv4 address.");
}

ValidationMessage validateIPv6Address(std::string_view value) {
    return unless(parsesAsAddress(AF_INET6, value), "Use a valid IPv6 address.");
}

ValidationMessage validateMACAddress(std::string_view value) {
    return unless(normalizedMACAddress(value).has_value(),
                  "Use 12 hex digits, six hex pairs, or Cisco xxxx.xxxx.xxxx format.");
}

ValidationMessage validateContainerName(std::string_view value) {
    static const TextPattern pattern("[a-zA-Z0-9][a-zA-Z0-9_.-]*");
    return unless(pattern.matchesWhole(value), "Use [a-zA-Z0-9][a-zA-Z0-9_.-]*.");
}

ValidationMessage validateUser(std::string_view value) {
    // The part after the colon must be a number: "1000:1000" and "www-data" pass,
    // "www-data:www-data" does not.
    static const TextPattern pattern("([A-Za-z_][A-Za-z0-9_.-]*|[0-9]+)(:[0-9]+)?");
    return unless(pattern.matchesWhole(value), "Use name or uid, optionally followed by :gid.");
}

ValidationMessage validateCPUs(std::string_view value) {
    const std::optional<std::int64_t> count = parseDecimalInteger(value);
    // Both parses are needed: the first refuses fractions, the second refuses counts whose
    // billionths exceed 64 bits. "10000000000" is a fine integer, but times 1e9 it is past the
    // limit.
    return unless(count && *count > 0 && P::parseNanoCpus(value), "CPU count must be a positive whole number.");
}

ValidationMessage validateInteger(std::string_view value) {
    // Removes one minus for the digit test only, so "--5" and "+5" fail. The range test reads the
    // value with its sign.
    const std::string_view digits = value.starts_with('-') ? value.substr(1) : value;
    return unless(isASCIIDigits(digits) && parseDecimalInteger(value), "Value must be an integer.");
}

ValidationMessage validateSize(std::string_view value) {
    static const TextPattern pattern("-?[0-9]+([KMGTP](I?B)?)?");
    // The pattern works on upper-cased text, so "512mib" and "512MiB" are alike. A bare "b" fails,
    // since a B may only follow a unit letter.
    return unless(pattern.matchesWhole(uppercased(value)) && P::parseSizeToBytes(value),
                  "Use a number with an optional K, M, G, T, or P suffix.");
}

ValidationMessage validateLabel(std::string_view value) {
    const std::size_t equals = value.find('=');
    // An empty value is allowed ("tier="), an empty key ("=web") is not.
    return unless(equals != std::string_view::npos && equals > 0, "Use key=value.");
}

ValidationMessage validateUlimit(std::string_view value) {
    static const TextPattern typePattern("[A-Za-z][A-Za-z0-9_-]*");
    constexpr const char* format = "Use <type>=<soft>[:<hard>].";
    const std::size_t equals = value.find('=');
    if (equals == std::string_view::npos || !typePattern.matchesWhole(value.substr(0, equals))) {
        return message(format);
    }
    const std::vector<std::string_view> limits = splitAll(value.substr(equals + 1), ':');
    // parseUlimit reads a hard limit only when there are exactly two limits, so a third one has to
    // be refused here.
    if (limits.size() > 2) {
        return message(format);
    }
    return unless(std::all_of(limits.begin(), limits.end(), isUnsignedWholeNumber),
                  "Soft and hard limits must be numeric.");
}

ValidationMessage validateMount(std::string_view value) {
    bool hasType = false;
    bool hasSource = false;
    bool hasTarget = false;
    for (const std::string_view piece : splitAll(value, ',')) {
        // The bare word has no "=", so it must be accepted before the key=value test below.
        if (piece == "readonly") {
            continue;
        }
        const std::size_t equals = piece.find('=');
        // Refuses a piece without "=", without a key or without a value. A trailing comma leaves
        // an empty piece and fails here too.
        if (equals == std::string_view::npos || equals == 0 || equals + 1 == piece.size()) {
            return message("Use type=<>,source=<>,target=<>,readonly.");
        }
        const std::string_view key = piece.substr(0, equals);
        // Only the long key names count, although parseMount also reads src, dst and destination.
        // Other keys pass without counting.
        hasType = hasType || key == "type";
        hasSource = hasSource || key == "source";
        hasTarget = hasTarget || key == "target";
    }
    return unless(hasType && hasSource && hasTarget, "Mounts require type, source, and target.");
}

ValidationMessage validatePublish(std::string_view value) {
    const std::size_t slash = value.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view proto = value.substr(slash + 1);
        if (proto != "tcp" && proto != "udp") {
            return message("Protocol must be tcp or udp.");
        }
    }
    const std::vector<std::string_view> pieces = splitAll(value.substr(0, slash), ':');
    if (pieces.size() > 3) {
        return message("Use [host-ip:][host-port:]container-port[/protocol].");
    }
    if (!isASCIIDigits(pieces.back())) {
        return message("Container port must be numeric.");
    }
    return unless(pieces.size() == 1 || isASCIIDigits(pieces[pieces.size() - 2]), "Host port must be numeric.");
}

ValidationMessage validateDuration(std::string_view value) {
    return unless(P::parseDurationToNanoseconds(value).has_value(),
                  "Use a number with an optional ms, s, m, or h suffix.");
}

ValidationMessage validateGPUs(std::string_view value) {
    return unless(P::parseGPUCount(value).has_value(), "Use all or a whole number of GPUs.");
}

ValidationMessage validateRestart(std::string_view value) {
    if (value == "no") {
        return std::nullopt;
    }
    const std::size_t colon = value.find(':');
    // A leading colon is refused separately because parseRestartPolicy drops empty pieces and
    // would take the "5" of ":5" as the policy name.
    const bool named = colon != 0 && P::parseRestartPolicy(value).has_value();
    // parseRestartPolicy leaves out a count it cannot read and still succeeds, so "on-failure:x"
    // is caught only here. An absent or empty count passes.
    const bool countReads = colon == std::string_view::npos || colon + 1 == value.size() ||
                            parseDecimalInteger(value.substr(colon + 1)).has_value();
    return unless(named && countReads, "Use <policy>[:<max-retries>].");
}

ValidationMessage validateDevice(std::string_view value) {
    return unless(P::parseDevice(value).has_value(), "Use <host-path>:<container-path>[:<permissions>].");
}

ValidationMessage validatePathNumber(std::string_view value) {
    // The key "Rate" merely fills the parser's parameter; the object it builds is dropped and only
    // success counts.
    return unless(P::parsePathValuePair(value, "Rate").has_value(), "Use <path>:<number>.");
}

ValidationMessage validatePathSize(std::string_view value) {
    return unless(P::parseByteRate(value).has_value(), "Use <path>:<size>.");
}

ValidationMessage validateTextFile(std::string_view value) {
    return unless(P::isReadableTextFile(std::string(value)), "File cannot be read as UTF-8 text.");
}

} // namespace pallinor::DockerRunValidation
