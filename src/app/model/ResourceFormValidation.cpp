/*
 * Checks the text typed into the machine, network and volume create forms and answers with nothing
 * or with one message. The format checks let text through when trimming leaves it empty, and
 * otherwise test it as typed, so a CPU count of " 4" fails while " " passes. The name checks trim
 * before they look for a duplicate, so a machine called " web " collides with "web". IPv6 subnets
 * are split at the slash and checked piece by piece instead of by a pattern.
 */
#include "app/model/ResourceFormValidation.h"

#include <algorithm>

#include "app/base/DecimalInteger.h"
#include "app/base/TextPattern.h"
#include "app/base/UnicodeText.h"

namespace pallinor {
namespace {

// Patterns run on the text as typed, so a blank at either end makes a non-empty field invalid.
const TextPattern& wholeNumberPattern() {
    // Built on the first call and then reused. A static local is initialised once even when
    // threads race to it, and it outlives the returned reference.
    static const TextPattern pattern("[0-9]+");
    return pattern;
}

const TextPattern& sizePattern() {
    // At most one unit letter, upper case only: 4096 and 2G match, 2GB and 2g do not.
    // validateMemory upper-cases its text before matching, while validateSize passes it unchanged.
    static const TextPattern pattern("[0-9]+[KMGTP]?");
    return pattern;
}

const TextPattern& ipv4SubnetPattern() {
    // The alternatives for an address part cover 0 to 255 without leading zeros, so 256 and 01
    // both fail. The last group limits the prefix length to 0 to 32.
    static const TextPattern pattern("(([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
                                     "([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])/([0-9]|[1-2][0-9]|3[0-2])");
    return pattern;
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Only ASCII letters can upper-case into the unit letters, so an ASCII mapping decides the same as a full one.
std::string asciiUppercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

// Splits at the separator and drops empty pieces: "fd00::/64" gives "fd00::" and "64". The pieces
// are views into the caller's text and must not outlive it.
std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const std::size_t at = text.find(separator);
        // When no separator is left, `at` is npos and substr takes the whole rest as the last
        // piece.
        if (at != 0) {
            pieces.push_back(text.substr(0, at));
        }
        // Must come before the removal: npos + 1 wraps to 0, which would remove nothing and keep
        // the loop running forever.
        if (at == std::string_view::npos) {
            break;
        }
        text.remove_prefix(at + 1);
    }
    return pieces;
}

} // namespace

namespace MachineCreateValidation {

std::optional<std::string> validateWholeNumber(std::string_view text, std::string_view message) {
    if (trimmingWhitespaceAndNewlines(text).empty() || wholeNumberPattern().matchesWhole(text)) {
        return std::nullopt;
    }
    return std::string(message);
}

std::optional<std::string> validateMemory(std::string_view text) {
    if (trimmingWhitespaceAndNewlines(text).empty() || sizePattern().matchesWhole(asciiUppercased(text))) {
        return std::nullopt;
    }
    return "Memory must look like 2G, 8G, or 4096";
}

std::optional<std::string> validateImage(std::string_view text) {
    if (!text.empty() && trimmingWhitespaceAndNewlines(text).empty()) {
        return "Image cannot be empty";
    }
    return std::nullopt;
}

std::optional<std::string> validateName(std::string_view name, const std::vector<std::string>& existingIDs) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(name);
    if (!trimmed.empty()) {
        // The comparison is exact, case included, so "Web" is still free when only "web" exists.
        return contains(existingIDs, trimmed) ? std::optional<std::string>("Machine name already exists")
                                              : std::nullopt;
    }
    // Trimming left nothing: an untouched field is accepted, but typed blanks are reported.
    return name.empty() ? std::nullopt : std::optional<std::string>("Name cannot be empty");
}

} // namespace MachineCreateValidation

namespace NetworkCreateValidation {

std::optional<std::string> validateName(std::string_view name, const std::vector<std::string>& existingNames) {
    // Tested on the raw name, so " " and "web " get this message and not a later one. A lone tab
    // passes here, is trimmed away below and ends at the last return.
    if (name.find(' ') != std::string_view::npos) {
        return "Network name cannot contain spaces";
    }
    if (name.empty()) {
        return std::nullopt;
    }
    const std::string trimmed = trimmingBlanks(name);
    if (!trimmed.empty()) {
        return contains(existingNames, trimmed) ? std::optional<std::string>("Network name already exists")
                                                : std::nullopt;
    }
    return "Network name cannot be empty";
}

std::optional<std::string> validateIPv4Subnet(std::string_view text) {
    if (trimmingBlanks(text).empty() || ipv4SubnetPattern().matchesWhole(text)) {
        return std::nullopt;
    }
    return "Invalid IPv4 subnet format (e.g., 192.168.1.0/24)";
}

// Only the shape is checked (an address part with a colon, a prefix length of 0 to 128), not the address.
std::optional<std::string> validateIPv6Subnet(std::string_view text) {
    if (trimmingBlanks(text).empty()) {
        return std::nullopt;
    }
    const std::vector<std::string_view> pieces = nonEmptyPieces(text, '/');
    if (pieces.size() == 2) {
        const auto prefixLength = parseDecimalInteger(pieces[1]);
        const bool addressLooksRight =
            pieces[0].find(':') != std::string_view::npos && pieces[0].find(' ') == std::string_view::npos;
        // prefixLength is tested first because reading an empty optional is undefined.
        // "fd00::/128" passes the range, "fd00::/129" does not.
        if (prefixLength && *prefixLength >= 0 && *prefixLength <= 128 && addressLooksRight) {
            return std::nullopt;
        }
    }
    return "Invalid IPv6 subnet format (e.g., fd00::/64)";
}

} // namespace NetworkCreateValidation

namespace VolumeCreateValidation {

std::optional<std::string> validateName(std::string_view name, const std::vector<std::string>& existingNames) {
    if (name.empty()) {
        return std::nullopt;
    }
    // Spaces inside the name are accepted here, unlike in network names: "my data" passes unless
    // it is already listed.
    const std::string trimmed = trimmingBlanks(name);
    if (!trimmed.empty()) {
        return contains(existingNames, trimmed) ? std::optional<std::string>("Volume name already exists")
                                                : std::nullopt;
    }
    return "Volume name cannot be empty";
}

std::optional<std::string> validateSize(std::string_view text) {
    if (trimmingBlanks(text).empty() || sizePattern().matchesWhole(text)) {
        return std::nullopt;
    }
    return "Invalid size format (e.g., 100, 100M, 1G, 2T)";
}

} // namespace VolumeCreateValidation

} // namespace pallinor
