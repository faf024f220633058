// The container command line's mount, volume, tmpfs, publish and network option texts on any bytes. The first
// byte picks the reader. Each either fails with ContainerRuntimeError(invalidArgument) (a --mount size also with
// Measurement::ParseError) or gives what it promises; a published port or a network, written back as an option
// text, reads again to the same values. Host paths are taken under this process's own folder; the socket reader,
// which makes folders, is left out.
#include "FuzzInput.h"

#include "Services/ContainerAPIService/Client/ParserMounts.h"
#include "Services/ContainerAPIService/Client/ParserNetwork.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "ContainerPersistence/Measurement.h"
#include "ContainerResource/Volume/VolumeConfiguration.h"

#include <set>
#include <string>
#include <vector>

namespace {

using namespace ContainerAPIClient;
using pallinor::fuzz::check;

// Writes a port back as address:host range:container range/protocol. Any address that is not IPv4
// is bracketed, because its own colons would otherwise run into those separating the fields.
std::string portText(const ContainerResource::PublishPort& port) {
    const std::string address =
        port.hostAddress().isIPv4() ? port.hostAddress().text() : "[" + port.hostAddress().text() + "]";
    // The end is inclusive, hence the minus one: start 8080 with count 3 gives "8080-8082", and
    // count 1 gives "8080-8080".
    const auto run = [&](int start) {
        return std::to_string(start) + "-" + std::to_string(start + port.count() - 1);
    };
    return address + ":" + run(port.hostPort()) + ":" + run(port.containerPort()) + "/" +
           std::string(ContainerResource::text(port.proto()));
}

// Parses, writes the result with portText and parses that, then compares field by field. The
// values are compared and not the texts, as the input may be spelled differently from what
// portText writes, for example without a range.
void readPort(std::string_view text) {
    const ContainerResource::PublishPort port = Parser::publishPort(text);
    check(port.hostPort() >= 2 && port.containerPort() >= 2, "a published port below 2");
    const ContainerResource::PublishPort again = Parser::publishPort(portText(port));
    check(again.hostAddress() == port.hostAddress() && again.hostPort() == port.hostPort() &&
              again.containerPort() == port.containerPort() && again.proto() == port.proto() &&
              again.count() == port.count(),
          "a published port read back from its text differs");
}

// Rebuilds the option text from the parsed fields, so the second parse sees only what the first
// one kept.
void readNetwork(std::string_view text) {
    const Parser::ParsedNetwork network = Parser::network(text);
    check(!network.name.empty(), "a network without a name");
    // No MTU is allowed; one that is given must lie in 1280 to 65535, both ends included.
    check(!network.mtu || (*network.mtu >= 1280 && *network.mtu <= 65535), "an MTU out of its range");
    std::string written = network.name;
    // Written only when present, so that an absent address or MTU is compared as absent after the
    // second parse.
    if (network.macAddress) {
        written += ",mac=" + *network.macAddress;
    }
    if (network.mtu) {
        written += ",mtu=" + std::to_string(*network.mtu);
    }
    const Parser::ParsedNetwork again = Parser::network(written);
    check(again.name == network.name && again.macAddress == network.macAddress && again.mtu == network.mtu,
          "a network read back from its text differs");
}

// A refused name needs no further check. For an accepted one, the first label is the text before
// the first dot, "a" in "a.b"; without a dot, find gives npos and substr takes the whole text.
void readDomainName(std::string_view text) {
    if (Parser::isValidDomainName(text)) {
        check(text.size() <= 255 && !text.ends_with('.') &&
                  Parser::isValidDomainNameLabel(text.substr(0, text.find('.'))),
              "a valid domain name with a bad first label");
    }
}

// Tells a volume request from a file system by the variant's alternative. The return matters:
// std::get below throws when the variant holds a ParsedVolume.
void checkMount(const VolumeOrFilesystem& mount) {
    if (const ParsedVolume* volume = std::get_if<ParsedVolume>(&mount)) {
        // Only a name that is not marked anonymous must pass the volume name rule.
        check(volume->isAnonymous || ContainerResource::VolumeStorage::isValidVolumeName(volume->name),
              "a volume request with a bad name");
        check(!volume->destination.empty(), "a volume request without a destination");
        return;
    }
    const ContainerResource::Filesystem& filesystem = std::get<ContainerResource::Filesystem>(mount);
    check(!filesystem.destination.empty(), "a mount without a destination");
    // A tmpfs mount is exempt, as its source is no host path; readTmpfs expects the word "tmpfs"
    // there.
    check(filesystem.isTmpfs() || filesystem.source.starts_with('/'), "a shared host item without an absolute path");
}

// Both readers take a list of texts and a base folder and give the same variant, so one loop
// checks either. The input is passed as a single entry, so a line break stays inside the option
// text.
void readMounts(std::string_view text, bool asVolume) {
    const pallinor::FilePath base(pallinor::fuzz::processFolder().string());
    const std::vector<std::string> texts = {std::string(text)};
    for (const VolumeOrFilesystem& mount : asVolume ? Parser::volumes(texts, base) : Parser::mounts(texts, base)) {
        checkMount(mount);
    }
}

// Each piece is one --tmpfs text, so an input of several lines can name the same destination more
// than once.
void readTmpfs(const std::vector<std::string_view>& pieces) {
    const std::vector<ContainerResource::Filesystem> mounts = Parser::tmpfsMounts({pieces.begin(), pieces.end()});
    std::set<std::string> destinations;
    for (const ContainerResource::Filesystem& mount : mounts) {
        check(mount.isTmpfs() && mount.source == "tmpfs", "a tmpfs entry of another kind");
        // insert reports false in second for a destination already seen, so two entries for "/tmp"
        // would stop the run at the second one.
        check(destinations.insert(mount.destination).second, "a tmpfs destination given twice");
    }
}

} // namespace

// The first byte modulo 6 picks the reader, so 9 reaches case 3, the --mount texts. Failed checks
// abort instead of throwing, so the handlers below cannot swallow them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pallinor::fuzz::Input input(data, size);
    try {
        switch (input.choice(6)) {
        case 0:
            readPort(input.rest());
            break;
        case 1:
            readNetwork(input.rest());
            break;
        case 2:
            readDomainName(input.rest());
            break;
        case 3:
            readMounts(input.rest(), false);
            break;
        case 4:
            readMounts(input.rest(), true);
            break;
        // Remainder 5 lands here. Unlike the other readers, this one takes the input split at line
        // breaks.
        default:
            readTmpfs(input.pieces('\n'));
            break;
        }
    } catch (const Cofferly::ContainerRuntimeError& error) {
        check(error.isCode(Cofferly::ContainerRuntimeError::Code::invalidArgument), "a failure of another code");
    } catch (const ContainerPersistence::Measurement::ParseError&) {
        // choice depends only on the input, so it gives the same number as in the switch. The 3
        // must follow the --mount case if the cases are renumbered.
        check(input.choice(6) == 3, "a size error outside --mount");
    }
    return 0;
}
