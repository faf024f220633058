// HostDNSResolver: the host's per-domain resolver files that send a container domain's queries to a DNS server on
// 127.0.0.1 (port 2053, or 1053 with a localhost address): one file "cofferly.<domain>" per domain in the
// resolver folder, created, listed and removed here; reinitialize() has mDNSResponder read them again through
// killall. The folder and the killall executable are parameters, so nothing outside them is touched.
// Calls block and throw ContainerRuntimeError with the fixed texts, or the file system's or the command runner's
// errors unchanged. Files are replaced atomically; calls on one folder are not coordinated with each other.
//   HostDNSResolver resolver;                                    // /etc/resolver
//   resolver.createDomain(DNSServer::DNSName("test"), std::nullopt);
//   HostDNSResolver::reinitialize();
#pragma once

#include "Cofferly/IPAddress.h"
#include "DNSServer/Records/DNSName.h"
#include "app/base/FilePath.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ContainerAPIClient {

class HostDNSResolver {
public:
    static constexpr std::string_view defaultConfigPath = "/etc/resolver";
    static constexpr std::string_view cofferlyPrefix = "cofferly.";
    // The address of a file's options line, IPv4 or IPv6, as createDomain writes either.
    static constexpr std::string_view localhostOptionsRegex = "options localhost:(?P<address>\\S+)";
    static constexpr std::string_view defaultKillallPath = "/usr/bin/killall";

    explicit HostDNSResolver(pallinor::FilePath configPath = pallinor::FilePath(defaultConfigPath));

    const pallinor::FilePath& configPath() const { return configPath_; }

    void createDomain(const DNSServer::DNSName& name, const std::optional<Cofferly::IPAddr>& localhost) const;
    // Removes the domain's file; the localhost address it named, if any.
    std::optional<Cofferly::IPAddr> deleteDomain(const DNSServer::DNSName& name) const;
    // The domains named inside this component's files, sorted by their text; unreadable files are left out.
    std::vector<DNSServer::DNSName> listDomains() const;

    // Runs `killall -HUP mDNSResponder`; a non-zero status fails internalError.
    static void reinitialize(const std::string& killallPath = std::string(defaultKillallPath));

private:
    // The file of a domain; fails invalidState when its name is not one path component.
    std::string resolverFilePath(const DNSServer::DNSName& name) const;
    static std::optional<DNSServer::DNSName> getDomainFromResolver(const std::string& path);

    pallinor::FilePath configPath_;
};

} // namespace ContainerAPIClient
