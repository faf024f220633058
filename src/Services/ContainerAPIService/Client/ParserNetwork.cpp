/*
 * Turns the texts of the network options into typed values and judges DNS names. A port text is
 * cut into named groups by one pattern; the protocol, host address and two port runs are then read
 * from those groups, and the runs must have equal length. Socket and network texts are split at
 * ':' and ',' instead. The readers leave through failInvalidArgument on a bad value, so the code
 * after a check can rely on it. The list readers call the single readers in input order.
 */
#include "Services/ContainerAPIService/Client/ParserNetwork.h"

#include "Services/ContainerAPIService/Client/ParserSupport.h"
#include "Services/ContainerAPIService/Client/StringExtensions.h"

#include "app/base/DecimalInteger.h"
#include "app/base/FilePath.h"
#include "app/base/TextPattern.h"
#include "app/base/UnicodeText.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace ContainerAPIClient::Parser {

using ContainerResource::PublishPort;
using ContainerResource::PublishSocket;
using StringExtensions::EmptyPieces;
using StringExtensions::split;
using StringExtensions::unlimitedSplits;

namespace {

// Backtracking reading, which RE2's leftmost-first groups give: the container port follows the last ":", an
// optional "[IPv6]:" or "IPv4:" comes first, and the host port is what lies between.
const pallinor::TextPattern& publishPattern() {
    static const pallinor::TextPattern pattern(
        R"(((\[(?P<ipv6>[^\]]*)\]|(?P<ipv4>[^:].*)):)?(?P<hostPort>[^:].*):(?P<containerPort>[^:/]*)(/(?P<proto>.*))?)");
    return pattern;
}

// Both ends belong to the run: 8000-8010 is 11 ports, and a single port has start equal to end.
struct PortRun {
    std::uint16_t start;
    std::uint16_t end;
};

// The text of the named group when it took part in the match.
std::optional<std::string_view> group(const std::vector<pallinor::TextPattern::NamedGroup>& groups,
                                      std::string_view text, std::string_view name) {
    const auto found = std::find_if(groups.begin(), groups.end(),
                                    [&](const pallinor::TextPattern::NamedGroup& entry) { return entry.name == name; });
    if (found == groups.end()) {
        return std::nullopt;
    }
    // The result is a view into the caller's text and must not outlive it.
    return text.substr(found->begin, found->end - found->begin);
}

// At most one of the two address groups can match. Failures quote the whole publish text, not just
// the address.
Cofferly::IPAddr hostAddress(const std::vector<pallinor::TextPattern::NamedGroup>& groups, std::string_view text) {
    // Empty brackets, as in "[]:8080:80", count as no address and fall through to the default at
    // the end.
    if (const auto ipv6 = group(groups, text, "ipv6"); ipv6 && !ipv6->empty()) {
        const std::optional<Cofferly::IPAddr> address = Cofferly::IPAddr::parse(*ipv6);
        if (!address || address->isIPv4()) {
            failInvalidArgument("invalid publish IPv6 address: " + std::string(text));
        }
        return *address;
    }
    // The pattern lets nearly any text into this group, so the parse is the real check: "1:2:3:4"
    // arrives here as "1:2".
    if (const auto ipv4 = group(groups, text, "ipv4"); ipv4 && !ipv4->empty()) {
        const std::optional<Cofferly::IPv4Addr> address = Cofferly::IPv4Addr::parse(*ipv4);
        if (!address) {
            failInvalidArgument("invalid publish IPv4 address: " + std::string(text));
        }
        return *address;
    }
    return Cofferly::IPv4Addr();
}

// Gives nullopt for a number above 65535; without that test the cast would wrap 65536 to 0.
std::optional<std::uint16_t> port(std::string_view text) {
    const std::optional<std::uint64_t> number = pallinor::parseDecimalUnsigned(text);
    if (!number || *number > std::numeric_limits<std::uint16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*number);
}

// One port or a "start-end" run; `side` names the side in the failures.
PortRun portRun(std::string_view text, const std::string& side) {
    const std::vector<std::string_view> pieces = split(text, '-');
    // The empty test must come first, because front() on an empty vector is undefined.
    const std::optional<std::uint16_t> start = pieces.empty() ? std::nullopt : port(pieces.front());
    // A lone port is its own end. With three or more pieces this also copies start, and the size
    // test below refuses the text.
    const std::optional<std::uint16_t> end = pieces.size() == 2 ? port(pieces.back()) : start;
    if (pieces.size() > 2 || !start || !end) {
        failInvalidArgument("invalid publish " + side + " port: " + std::string(text));
    }
    return PortRun{*start, *end};
}

// Ports 0 and 1 are refused as a start as well.
void checkRun(const PortRun& run, std::string_view text, const std::string& side) {
    if (run.start < 2 || run.end < run.start) {
        failInvalidArgument("invalid publish " + side + " port range: " + std::string(text));
    }
}

} // namespace

PublishPort publishPort(std::string_view text) {
    const auto groups = publishPattern().wholeMatchGroups(text);
    if (!groups) {
        failInvalidArgument("invalid publish value: " + std::string(text));
    }
    // Lower-casing makes "/UDP" equal to "/udp"; without a protocol part the value is tcp. The
    // protocol is checked before the address and the ports, so its failure is the one reported
    // when several parts are bad.
    const std::string protocolText = pallinor::lowercased(group(*groups, text, "proto").value_or("tcp"));
    const std::optional<ContainerResource::PublishProtocol> protocol =
        ContainerResource::publishProtocolFromRawValue(protocolText);
    if (!protocol) {
        failInvalidArgument("invalid publish protocol: " + protocolText);
    }
    const Cofferly::IPAddr address = hostAddress(*groups, text);
    const std::string_view hostText = group(*groups, text, "hostPort").value_or("");
    const std::string_view containerText = group(*groups, text, "containerPort").value_or("");
    const PortRun host = portRun(hostText, "host");
    const PortRun container = portRun(containerText, "container");
    checkRun(host, hostText, "host");
    checkRun(container, containerText, "container");
    // checkRun has already refused reversed runs and starts below 2, so the count lies between 1
    // and 65534 and fits the cast below. "8000-8010:9000-9010" gives 11 on both sides, while
    // "8000-8010:9000" compares 11 with 1 and fails.
    const int count = host.end - host.start + 1;
    if (count != container.end - container.start + 1) {
        failInvalidArgument("publish host and container port counts are not equal: " + std::string(hostText) + ":" +
                            std::string(containerText));
    }
    return PublishPort(address, host.start, container.start, *protocol, static_cast<std::uint16_t>(count));
}

// Order and repeats are kept; the first bad text throws and the ports read so far are dropped.
std::vector<PublishPort> publishPorts(const std::vector<std::string>& texts) {
    std::vector<PublishPort> parsed;
    for (const std::string& text : texts) {
        parsed.push_back(publishPort(text));
    }
    return parsed;
}

PublishSocket publishSocket(std::string_view text) {
    const std::vector<std::string_view> pieces = split(text, ':');
    if (pieces.size() != 2) {
        failInvalidArgument("invalid publish-socket format " + std::string(text) +
                            ". Expected: host_path:container_path");
    }
    // Made absolute first, so that the check, the new folders and the stored path all name the
    // same place.
    const std::string hostPath = pallinor::absoluteFilePath(pieces[0]);
    // Links are not followed: a link at the path is an item there. When the kind cannot be read (a folder above
    // is not searchable), the later bind reports the fault.
    std::error_code unreadable;
    const std::filesystem::file_type existing = std::filesystem::symlink_status(hostPath, unreadable).type();
    if (existing == std::filesystem::file_type::socket) {
        failInvalidArgument("host socket " + hostPath + " already exists and may be in use");
    }
    if (existing != std::filesystem::file_type::not_found && existing != std::filesystem::file_type::none) {
        failInvalidArgument("host path " + hostPath + " exists and is not a socket");
    }
    // Comes after the refusals above, so a text they reject makes no folders. Folders that already
    // exist are no error.
    std::filesystem::create_directories(pallinor::FilePath(hostPath).parent().string());
    // The constructor takes the container path first, the reverse of the order in the text.
    return PublishSocket(pallinor::FilePath(pieces[1]), pallinor::FilePath(hostPath), std::nullopt);
}

// When a later text fails, the folders made for earlier ones stay on disk.
std::vector<PublishSocket> publishSockets(const std::vector<std::string>& texts) {
    std::vector<PublishSocket> parsed;
    for (const std::string& text : texts) {
        parsed.push_back(publishSocket(text));
    }
    return parsed;
}

ParsedNetwork network(std::string_view text) {
    if (text.empty()) {
        failInvalidArgument("network specification cannot be empty");
    }
    // Keeping empty pieces lets ",mtu=1500" show its missing name; if they were dropped, the
    // property would be taken as the name.
    const std::vector<std::string_view> pieces = split(text, ',', unlimitedSplits, EmptyPieces::kept);
    if (pieces.front().empty()) {
        failInvalidArgument("network name cannot be empty");
    }
    ParsedNetwork parsed{std::string(pieces.front())};
    // Property names are case-sensitive, and a repeated one overwrites the earlier value:
    // "default,mtu=1280,mtu=1500" ends with 1500.
    for (auto piece = pieces.begin() + 1; piece != pieces.end(); ++piece) {
        const std::vector<std::string_view> property = split(*piece, '=', 2, EmptyPieces::kept);
        if (property.size() != 2) {
            failInvalidArgument("invalid property format '" + std::string(*piece) + "' in network specification '" +
                                std::string(text) + "'");
        }
        const std::string value(property[1]);
        if (property[0] == "mac") {
            if (value.empty()) {
                failInvalidArgument("mac address value cannot be empty");
            }
            parsed.macAddress = value;
        } else if (property[0] == "mtu") {
            const std::optional<std::uint64_t> mtu = pallinor::parseDecimalUnsigned(value);
            // Both bounds are allowed, and passing them guarantees that the cast to 32 bits loses
            // nothing.
            if (!mtu || *mtu < 1280 || *mtu > 65535) {
                failInvalidArgument("invalid mtu value '" + value + "': must be between 1280 and 65535");
            }
            parsed.mtu = static_cast<std::uint32_t>(*mtu);
        } else {
            failInvalidArgument("unknown network property '" + std::string(property[0]) +
                                "'. Available properties: mac, mtu");
        }
    }
    return parsed;
}

bool isValidDomainNameLabel(std::string_view label) {
    // One first character, up to 61 inner ones and one last make 63; the optional tail lets a
    // single character pass. Hyphens are allowed only inside, so "a-b" passes and "-a" does not.
    static const pallinor::TextPattern pattern("[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?");
    return !label.empty() && label.size() <= 63 && pattern.matchesWhole(label);
}

bool isValidDomainName(std::string_view name) {
    // The limit of 255 counts the dots too.
    if (name.empty() || name.size() > 255) {
        return false;
    }
    // Empty labels are kept so that they fail the label check: "a..b" and "example.test." are both
    // refused.
    const std::vector<std::string_view> labels = split(name, '.', unlimitedSplits, EmptyPieces::kept);
    return std::all_of(labels.begin(), labels.end(), isValidDomainNameLabel);
}

} // namespace ContainerAPIClient::Parser
