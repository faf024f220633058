// NetworkConfiguration, NetworkStatus, NetworkResource: one network of the container services: what it is
// created from (a valid name, mode, subnets, labels, plug-in and options), the addresses the services assigned,
// and the pair as a managed resource. The configuration's reader accepts the older layout ("id", "subnet",
// "pluginInfo"); construction and reading refuse an invalid name with ContainerRuntimeError(invalidArgument)
// "invalid network name: NAME". Plain values.
//   const NetworkConfiguration config("backend", NetworkMode::nat, std::nullopt, std::nullopt, {}, plugin, {});
#pragma once

#include "ContainerResource/Common/DateCoding.h"
#include "ContainerResource/Common/ResourceLabels.h"

#include "Cofferly/CIDR.h"
#include "Cofferly/IPAddress.h"

#include "app/base/Date.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ContainerResource {

enum class NetworkMode { nat, hostOnly };

std::optional<NetworkMode> networkModeFromRawValue(std::string_view text);
// Any letter case.
std::optional<NetworkMode> networkModeFromText(std::string_view text);
std::string_view text(NetworkMode mode);
void fromJSON(const pallinor::ValueReader& value, NetworkMode& mode);
pallinor::Json toJSON(NetworkMode mode);

class NetworkConfiguration {
public:
    static constexpr const char* defaultPlugin = "container-network-vmnet";

    NetworkConfiguration(std::string name, NetworkMode mode, std::optional<Cofferly::IPv4CIDR> ipv4Subnet,
                         std::optional<Cofferly::IPv6CIDR> ipv6Subnet, ResourceLabels labels, std::string plugin,
                         std::map<std::string, std::string> options);

    const std::string& id() const { return name_; }
    const std::string& name() const { return name_; }
    NetworkMode mode() const { return mode_; }
    pallinor::Date creationDate() const { return creationDate_; }
    const std::optional<Cofferly::IPv4CIDR>& ipv4Subnet() const { return ipv4Subnet_; }
    const std::optional<Cofferly::IPv6CIDR>& ipv6Subnet() const { return ipv6Subnet_; }
    const ResourceLabels& labels() const { return labels_; }
    const std::string& plugin() const { return plugin_; }
    const std::map<std::string, std::string>& options() const { return options_; }

    static bool nameValid(const std::string& name);

    static NetworkConfiguration fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON(DateCoding coding = DateCoding::secondsSinceReferenceDate) const;

private:
    NetworkConfiguration() = default;
    void validateName() const;

    std::string name_;
    NetworkMode mode_ = NetworkMode::nat;
    pallinor::Date creationDate_;
    std::optional<Cofferly::IPv4CIDR> ipv4Subnet_;
    std::optional<Cofferly::IPv6CIDR> ipv6Subnet_;
    ResourceLabels labels_;
    std::string plugin_;
    std::map<std::string, std::string> options_;
};

struct NetworkStatus {
    Cofferly::IPv4CIDR ipv4Subnet;
    Cofferly::IPv4Addr ipv4Gateway;
    std::optional<Cofferly::IPv6CIDR> ipv6Subnet{};

    static NetworkStatus fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

struct NetworkResource {
    NetworkConfiguration configuration;
    NetworkStatus status;

    const std::string& id() const { return configuration.name(); }
    const std::string& name() const { return configuration.name(); }
    pallinor::Date creationDate() const { return configuration.creationDate(); }
    const ResourceLabels& labels() const { return configuration.labels(); }
    bool isBuiltin() const { return configuration.labels().isBuiltin(); }

    static std::string generateId();
    static bool nameValid(const std::string& name) { return NetworkConfiguration::nameValid(name); }

    static NetworkResource fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON(DateCoding coding = DateCoding::secondsSinceReferenceDate) const;
};

} // namespace ContainerResource
