// PacketFilter: the packet filter's redirect rules for container domains. Each rule sends traffic for one address
// to another and names its domain in a comment; the rules live in the anchor file of the container system, which is
// hooked into the main configuration (five anchor lines and a load line) with its first rule and unhooked with its
// last. Lines are compared whole, and unhooking takes out only the lines hooking adds. reinitialize() checks, then
// reloads, the main configuration with pfctl. The paths and the pfctl executable are parameters.
// Calls block and throw ContainerRuntimeError with the fixed texts, or the file system's errors unchanged; files are
// replaced atomically, keeping their mode, and nothing is rolled back. Calls on the same files are not coordinated.
//   PacketFilter filter;                                        // /etc/pf.conf, /etc/pf.anchors, /sbin/pfctl
//   filter.createRedirectRule(*IPAddr::parse("192.168.64.1"), *IPAddr::parse("127.0.0.1"), DNSName("test"));
//   filter.reinitialize();
#pragma once

#include "Cofferly/IPAddress.h"
#include "DNSServer/Records/DNSName.h"
#include "app/base/FilePath.h"

#include <string>
#include <string_view>
#include <vector>

namespace ContainerAPIClient {

class PacketFilter {
public:
    static constexpr std::string_view anchor = "div.azeva.ririzurud";
    static constexpr std::string_view defaultConfigPath = "/etc/pf.conf";
    static constexpr std::string_view defaultAnchorsPath = "/etc/pf.anchors";
    static constexpr std::string_view defaultPfctlPath = "/sbin/pfctl";

    explicit PacketFilter(pallinor::FilePath configPath = pallinor::FilePath(defaultConfigPath),
                          pallinor::FilePath anchorsPath = pallinor::FilePath(defaultAnchorsPath),
                          std::string pfctlPath = std::string(defaultPfctlPath));

    const pallinor::FilePath& configPath() const { return configPath_; }
    const pallinor::FilePath& anchorsPath() const { return anchorsPath_; }
    // The anchor file: the anchors folder followed by `anchor`.
    pallinor::FilePath anchorFilePath() const;

    // "rdr inet[6] from any to <from> -> <to> # <domain>", the family taken from `from`.
    static std::string ruleLine(const Cofferly::IPAddr& from, const Cofferly::IPAddr& to,
                                const DNSServer::DNSName& domain);

    void createRedirectRule(const Cofferly::IPAddr& from, const Cofferly::IPAddr& to,
                            const DNSServer::DNSName& domain) const;
    void removeRedirectRule(const Cofferly::IPAddr& from, const Cofferly::IPAddr& to,
                            const DNSServer::DNSName& domain) const;
    void reinitialize() const;

private:
    void addAnchorToConfig() const;
    void removeAnchorFromConfig() const;
    // The five hook lines in keyword order, then the load line.
    std::vector<std::string> hookLines() const;
    void writeConfig(const std::vector<std::string>& lines) const;

    pallinor::FilePath configPath_;
    pallinor::FilePath anchorsPath_;
    std::string pfctlPath_;
};

} // namespace ContainerAPIClient
