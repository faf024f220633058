// The pure routines of Utility and the attachments made from the network options.
#include "Services/ContainerAPIService/Client/Utility.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "app/base/TextPattern.h"
#include "app/base/UUID.h"
#include "app/base/UnicodeText.h"

#include <algorithm>

namespace ContainerAPIClient {

using Cofferly::ContainerRuntimeError;
using ContainerResource::AttachmentConfiguration;
using ContainerResource::AttachmentOptions;
using Code = ContainerRuntimeError::Code;

namespace {

// Shared by the pattern check and the address parsing, so both refusals read the same.
ContainerRuntimeError invalidMACAddress(const std::string& mac) {
    return ContainerRuntimeError(Code::invalidArgument,
                                 "invalid MAC address format " + mac + ", expected format: XX:XX:XX:XX:XX:XX");
}

} // namespace

std::string Utility::createContainerID(const std::optional<std::string>& name) {
    if (name) {
        return *name;
    }
    return pallinor::lowercased(pallinor::UUID::random().text());
}

bool Utility::isInfraImage(const std::string& name, const std::string& builderImage, const std::string& initImage) {
    return name == builderImage || name == initImage;
}

// Both cuts tolerate short input: "sha256:" gives an empty text, and fewer than 12 characters come
// back whole.
std::string Utility::trimDigest(const std::string& digest) {
    const std::size_t colon = digest.find(':');
    const std::string_view rest =
        colon == std::string::npos ? std::string_view(digest) : std::string_view(digest).substr(colon + 1);
    return std::string(rest.substr(0, digestPrefixLength));
}

void Utility::validMACAddress(const std::string& mac) {
    // Built on the first call and reused; the language makes this initialization happen once even
    // with several threads.
    static const pallinor::TextPattern pattern(macAddressPattern);
    if (!pattern.matchesWhole(mac)) {
        throw invalidMACAddress(mac);
    }
}

// Cuts at one "=" and leaves later ones in the value: "a=b=c" gives "a" with "b=c", and "=a=b"
// gives "a" with "b". Without a value the entire text is the key, so "a=" is stored under "a=",
// its sign included.
std::map<std::string, std::string> Utility::parseKeyValuePairs(const std::vector<std::string>& texts) {
    std::map<std::string, std::string> pairs;
    for (const std::string& text : texts) {
        // One cut at most, empty pieces dropped: leading "=" are skipped, and an empty remainder is no piece.
        const std::size_t start = text.find_first_not_of('=');
        const std::size_t cut = start == std::string::npos ? std::string::npos : text.find('=', start);
        if (cut != std::string::npos && cut + 1 < text.size()) {
            pairs[text.substr(start, cut - start)] = text.substr(cut + 1);
        } else {
            pairs[text] = "";
        }
    }
    return pairs;
}

// Works out the host name once, then builds either the single built-in attachment or one per
// requested network, in the order given.
std::vector<AttachmentConfiguration>
Utility::getAttachmentConfigurations(const std::string& containerId, const std::optional<std::string>& builtinNetworkId,
                                     const std::vector<Parser::ParsedNetwork>& networks,
                                     const std::optional<std::string>& dnsDomain) {
    // A separate pass, so that a malformed address in the last network is reported before an
    // attachment is built.
    for (const Parser::ParsedNetwork& network : networks) {
        if (network.macAddress) {
            validMACAddress(*network.macAddress);
        }
    }
    std::optional<std::string> fullyQualified;
    // A dot in the identifier marks it as already qualified, and the DNS domain is then ignored:
    // "web.example" becomes "web.example.". With the domain "test", "web" becomes "web.test.";
    // with neither, the plain "web" is used, without a final dot.
    if (containerId.find('.') != std::string::npos) {
        fullyQualified = containerId + ".";
    } else if (dnsDomain) {
        fullyQualified = containerId + "." + *dnsDomain + ".";
    }
    const std::string firstHostname = fullyQualified.value_or(containerId);

    if (networks.empty()) {
        if (!builtinNetworkId) {
            throw ContainerRuntimeError(Code::invalidState, "builtin network is not present");
        }
        // The built-in network gets no fixed MAC address and the default MTU of 1280.
        return {AttachmentConfiguration{*builtinNetworkId, AttachmentOptions{firstHostname, std::nullopt, defaultMTU}}};
    }
    std::vector<AttachmentConfiguration> attachments;
    for (const Parser::ParsedNetwork& network : networks) {
        std::optional<Cofferly::MACAddr> macAddress;
        if (network.macAddress) {
            // The check lets each separator be ":" or "-" on its own; the address reader wants one kind throughout.
            std::string uniform = *network.macAddress;
            // "02-42:ac-11:00-02" passes the pattern and becomes "02:42:ac:11:00:02" here.
            std::replace(uniform.begin(), uniform.end(), '-', ':');
            macAddress = Cofferly::MACAddr::parse(uniform);
            if (!macAddress) {
                // The message shows the address as the user gave it, not the rewritten copy.
                throw invalidMACAddress(*network.macAddress);
            }
        }
        // The list is still empty only while the first attachment is being made, so that one gets
        // the qualified name and later ones the bare identifier.
        attachments.push_back(
            AttachmentConfiguration{network.name, AttachmentOptions{attachments.empty() ? firstHostname : containerId,
                                                                    macAddress, network.mtu.value_or(defaultMTU)}});
    }
    return attachments;
}

} // namespace ContainerAPIClient
