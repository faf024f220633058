/*
 * Checks the typed run values one at a time, each validator returning nothing for a pass or the
 * message of the first rule that fails. Most cut the value with splitAtFirst or splitAtEvery and
 * then test the pieces, and because both keep empty pieces, a missing part shows up as an empty
 * one. The order of the tests matters twice over: it picks the message shown, and the early size
 * tests make the later indexing valid. The pieces are views into the argument and are not kept
 * after the call.
 */
#include "app/ui/runforms/model/ContainerRunValidation.h"

#include "app/base/DecimalInteger.h"
#include "app/base/TextPattern.h"
#include "app/base/UnicodeText.h"
#include "app/ui/runforms/model/TextSplitting.h"
#include "app/ui/text/CaseMapping.h"
#include "app/ui/text/IcuPattern.h"
#include "app/ui/text/NumberCharacter.h"

#include <algorithm>
#include <utility>

namespace pallinor::ContainerRunValidation {

namespace {

// Each pattern is compiled once, on first use, from the ICU text the rules are written in.
const TextPattern& limitTypePattern() {
    // A function-local static is initialised under the language's own lock, so a first use from
    // two threads at once still builds one pattern.
    static const TextPattern pattern(re2PatternFromICU("^[A-Za-z][A-Za-z0-9_-]*$"));
    return pattern;
}

const TextPattern& sizePattern() {
    // The unit letters are capitals only, so the caller must uppercase first. "512", "2G", "2GB"
    // and "2GIB" match; "512B" does not, as a B needs a unit letter before it.
    static const TextPattern pattern(re2PatternFromICU("^\\d+([KMGTP](I?B)?)?$"));
    return pattern;
}

const TextPattern& macPattern() {
    static const TextPattern pattern(re2PatternFromICU("^([0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}$"));
    return pattern;
}

bool isPositiveWholeNumber(std::string_view value) {
    // Text that gives no number is rejected along with zero and negative numbers.
    const std::optional<std::int64_t> number = parseDecimalInteger(value);
    return number && *number > 0;
}

ValidationMessage message(const char* text) {
    return std::string(text);
}

} // namespace

ValidationMessage validateUlimit(std::string_view value) {
    constexpr const char* format = "Use <type>=<soft>[:<hard>].";
    const auto pieces = splitAtFirst(value, '=');
    // A value without '=' gives one piece and stops at the size test, so pieces[1] can be read
    // below.
    if (pieces.size() != 2 || pieces[0].empty() || !limitTypePattern().matchesWhole(pieces[0])) {
        return message(format);
    }
    // "nofile=1024:2048" gives two limits and "nofile=1024" one, which stands without a hard
    // limit; "nofile=1:2:3" gives three and is refused.
    const auto limits = splitAtEvery(pieces[1], ':');
    if (limits.size() > 2) {
        return message(format);
    }
    if (!std::all_of(limits.begin(), limits.end(), consistsOfNumberCharacters)) {
        return message("Soft and hard limits must be numeric.");
    }
    return std::nullopt;
}

ValidationMessage validateCPUs(std::string_view value) {
    if (isPositiveWholeNumber(value)) {
        return std::nullopt;
    }
    return message("CPU count must be a positive whole number.");
}

ValidationMessage validateSize(std::string_view value) {
    // Uppercasing makes the suffix case-insensitive: "2g" is tested as "2G".
    if (sizePattern().matchesWhole(uppercasedFull(value))) {
        return std::nullopt;
    }
    return message("Use a number with an optional K, M, G, T, or P suffix.");
}

ValidationMessage validateIPAddress(std::string_view value) {
    if (value.find(':') != std::string_view::npos && value.find(' ') == std::string_view::npos) {
        return std::nullopt;
    }
    const auto pieces = splitAtEvery(value, '.');
    const bool dotted = pieces.size() == 4 && std::all_of(pieces.begin(), pieces.end(), [](std::string_view piece) {
                            const std::optional<std::int64_t> number = parseDecimalInteger(piece);
                            return number && *number >= 0 && *number <= 255;
                        });
    if (dotted) {
        return std::nullopt;
    }
    return message("DNS value must be an IP address.");
}

ValidationMessage validateLabel(std::string_view value) {
    const auto pieces = splitAtFirst(value, '=');
    // Only the key must have text: "key=" gives {"key", ""} and passes, "=v" fails. Later '='
    // signs belong to the value.
    if (pieces.size() == 2 && !pieces[0].empty()) {
        return std::nullopt;
    }
    return message("Use key=value.");
}

ValidationMessage validateMount(std::string_view value) {
    // Settings may come in any order, so each flag only records that its key was seen; the verdict
    // waits until the whole value has been read.
    bool type = false;
    bool source = false;
    bool target = false;
    for (const std::string_view piece : splitAtEvery(value, ',')) {
        // The one word allowed without '='; it must be skipped before the key and value test,
        // which would refuse it.
        if (piece == "readonly") {
            continue;
        }
        const auto setting = splitAtFirst(piece, '=');
        // A trailing comma leaves an empty last piece, which has no '=' and ends here. Keys other
        // than the three below pass if they have a value, but count for nothing.
        if (setting.size() != 2 || setting[0].empty() || setting[1].empty()) {
            return message("Use type=<>,source=<>,target=<>,readonly.");
        }
        type = type || setting[0] == "type";
        source = source || setting[0] == "source";
        target = target || setting[0] == "target";
    }
    if (type && source && target) {
        return std::nullopt;
    }
    return message("Mounts require type, source, and target.");
}

ValidationMessage validateNetwork(std::string_view value) {
    const auto pieces = splitAtEvery(value, ',');
    // splitAtEvery returns at least one piece, so front() is valid even for an empty value.
    if (pieces.front().empty()) {
        return message("Network name is required.");
    }
    for (std::size_t index = 1; index < pieces.size(); ++index) {
        const std::string_view piece = pieces[index];
        // Both prefixes are four characters long, hence substr(4) in the two branches. An empty
        // piece, as after a trailing comma, matches neither and gets the last message.
        if (piece.starts_with("mac=")) {
            if (!macPattern().matchesWhole(piece.substr(4))) {
                return message("mac= must use XX:XX:XX:XX:XX:XX.");
            }
        } else if (piece.starts_with("mtu=")) {
            if (!consistsOfNumberCharacters(piece.substr(4))) {
                return message("mtu= must be numeric.");
            }
        } else {
            return message("Only mac= and mtu= modifiers are supported in validation.");
        }
    }
    return std::nullopt;
}

ValidationMessage validateMTU(std::string_view value) {
    if (isPositiveWholeNumber(value)) {
        return std::nullopt;
    }
    return message("MTU must be a positive number.");
}

ValidationMessage validateVolume(std::string_view value) {
    const auto pieces = splitAtEvery(value, ':');
    if (pieces.front().empty()) {
        return message("Volume name is required.");
    }
    if (pieces.size() > 3) {
        return message("Use volume[:/container/path[:ro|rw]].");
    }
    // "data" alone passes, "data:" stops here, and "data:/mnt:" goes on to fail the mode test with
    // an empty third piece.
    if (pieces.size() >= 2 && pieces[1].empty()) {
        return message("Container path is required after ':'.");
    }
    if (pieces.size() == 3 && pieces[2] != "ro" && pieces[2] != "rw") {
        return message("Volume mode must be ro or rw.");
    }
    return std::nullopt;
}

ValidationMessage validatePublish(std::string_view value) {
    const auto protocol = splitAtFirst(value, '/');
    // Without a '/' there is one piece and no protocol to test. The cut is at the first '/', so
    // "80:80/tcp/udp" has the protocol "tcp/udp" and is refused.
    if (protocol.size() == 2 && protocol[1] != "tcp" && protocol[1] != "udp") {
        return message("Protocol must be tcp or udp.");
    }
    const auto pieces = splitAtEvery(protocol[0], ':');
    if (pieces.size() != 2 && pieces.size() != 3) {
        return message("Use [host-ip:]host-port:container-port[/protocol].");
    }
    const std::size_t hostPort = pieces.size() - 2;
    if (!consistsOfNumberCharacters(pieces[hostPort]) || !consistsOfNumberCharacters(pieces[hostPort + 1])) {
        return message("Host and container ports must be numeric.");
    }
    return std::nullopt;
}

ValidationMessage validatePublishSocket(std::string_view value) {
    const auto pieces = splitAtFirst(value, ':');
    if (pieces.size() == 2 && !pieces[0].empty() && !pieces[1].empty()) {
        return std::nullopt;
    }
    return message("Use host_path:container_path.");
}

} // namespace pallinor::ContainerRunValidation
