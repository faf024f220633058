// The host's resolver and packet-filter files as other programs may leave them, on a temporary root. The first byte
// picks the file. A resolver file: listing the folder never fails on its text and gives only valid names, and
// deleting its domain fails, if at all, only as the file system or the component says. A main configuration without
// our lines: the first rule hooks all six of them in, and removing it gives the text back byte for byte. An anchor
// file: a rule added is in it afterwards, and removed again no line is that rule.
#include "FuzzInput.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "DNSServer/Records/DNSName.h"
#include "Services/ContainerAPIService/Client/HostDNSResolver.h"
#include "Services/ContainerAPIService/Client/HostFileText.h"
#include "Services/ContainerAPIService/Client/PacketFilter.h"
#include "app/base/Utf8.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using ContainerAPIClient::HostDNSResolver;
using ContainerAPIClient::PacketFilter;
using pallinor::fuzz::check;

const fs::path& freshRoot() {
    static const fs::path root = pallinor::fuzz::processFolder() / "root";
    fs::remove_all(root);
    fs::create_directories(root / "anchors");
    return root;
}

void write(const fs::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string read(const fs::path& path) {
    return ContainerAPIClient::readUtf8File(path);
}

const Cofferly::IPAddr from = *Cofferly::IPAddr::parse("192.168.64.1");
const Cofferly::IPAddr to = *Cofferly::IPAddr::parse("127.0.0.1");
const DNSServer::DNSName domain("fuzz.test");

void checkResolverFile(std::string_view content) {
    const fs::path& root = freshRoot();
    write(root / "cofferly.fuzz", content);
    const HostDNSResolver resolver(pallinor::FilePath(root.string()));
    for (const DNSServer::DNSName& name : resolver.listDomains()) {
        check(DNSServer::DNSName(name.pqdn()) == name, "a listed domain that is no valid name");
    }
    try {
        resolver.deleteDomain(DNSServer::DNSName("fuzz"));
        check(!fs::exists(root / "cofferly.fuzz"), "a deleted domain's file is still there");
    } catch (const fs::filesystem_error&) {
        check(!pallinor::isValidUtf8(content), "a UTF-8 resolver file could not be read");
    }
}

std::vector<std::string> ourConfigLines(const PacketFilter& filter) {
    std::vector<std::string> lines;
    for (const char* keyword : {"scrub-anchor", "nat-anchor", "rdr-anchor", "dummynet-anchor", "anchor"}) {
        lines.push_back(std::string(keyword) + " \"div.azeva.ririzurud\"");
    }
    lines.push_back("load anchor \"div.azeva.ririzurud\" from \"" + filter.anchorFilePath().string() + "\"");
    return lines;
}

void checkMainConfiguration(std::string_view content) {
    if (!pallinor::isValidUtf8(content)) {
        return;
    }
    const fs::path& root = freshRoot();
    const PacketFilter filter(pallinor::FilePath((root / "pf.conf").string()),
                              pallinor::FilePath((root / "anchors").string()));
    const std::vector<std::string> ours = ourConfigLines(filter);
    std::vector<std::string> lines = ContainerAPIClient::splitLines(content);
    std::erase_if(lines, [&](const std::string& line) {
        return std::find(ours.begin(), ours.end() - 1, line) != ours.end() - 1 ||
               line.starts_with("load anchor \"div.azeva.ririzurud\" from ");
    });
    const std::string original = ContainerAPIClient::joinLines(lines);
    write(root / "pf.conf", original);

    filter.createRedirectRule(from, to, domain);
    const std::vector<std::string> hooked = ContainerAPIClient::splitLines(read(root / "pf.conf"));
    for (const std::string& line : ours) {
        check(std::count(hooked.begin(), hooked.end(), line) == 1, "a hook line missing or doubled");
    }
    check(hooked.size() == lines.size() + ours.size(), "hooking changed other lines");
    filter.removeRedirectRule(from, to, domain);
    check(read(root / "pf.conf") == original, "unhooking did not give the configuration back");
}

void checkAnchorFile(std::string_view content) {
    if (!pallinor::isValidUtf8(content)) {
        return;
    }
    const fs::path& root = freshRoot();
    const PacketFilter filter(pallinor::FilePath((root / "pf.conf").string()),
                              pallinor::FilePath((root / "anchors").string()));
    const fs::path anchorFile(filter.anchorFilePath().string());
    write(anchorFile, content);
    const std::string rule = PacketFilter::ruleLine(from, to, domain);
    filter.createRedirectRule(from, to, domain);
    const std::vector<std::string> added = ContainerAPIClient::splitLines(read(anchorFile));
    check(std::count(added.begin(), added.end(), rule) >= 1, "an added rule is not in the anchor file");
    filter.removeRedirectRule(from, to, domain);
    if (fs::exists(anchorFile)) {
        const std::vector<std::string> removed = ContainerAPIClient::splitLines(read(anchorFile));
        check(std::count(removed.begin(), removed.end(), rule) == 0, "a removed rule is still in the anchor file");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pallinor::fuzz::Input input(data, size);
    switch (input.choice(3)) {
    case 0:
        checkResolverFile(input.rest());
        break;
    case 1:
        checkMainConfiguration(input.rest());
        break;
    default:
        checkAnchorFile(input.rest());
        break;
    }
    return 0;
}
