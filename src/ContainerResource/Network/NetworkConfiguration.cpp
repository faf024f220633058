/*
 * Defines a network's configuration, the modes it can have, its assigned addresses and the
 * resource that joins them, with their JSON forms. Public construction and JSON reading both end
 * in the same name check, so neither hands out a configuration with a bad name. The reader turns
 * the older layout into the current fields, and the writer emits the current layout. A resource
 * takes its id from the configuration's name.
 */
#include "ContainerResource/Network/NetworkConfiguration.h"

#include "ContainerResource/Common/ManagedResource.h"

#include "Cofferly/ContainerRuntimeError.h"

#include "app/base/JsonWriter.h"
#include "app/base/TextPattern.h"

namespace ContainerResource {

using pallinor::ObjectReader;
using pallinor::ObjectWriter;
using StringMap = std::map<std::string, std::string>;

// Accepts the exact spelling that text() produces and the JSON carries: "hostOnly" is found,
// "hostonly" is not. Use networkModeFromText for input in any letter case.
std::optional<NetworkMode> networkModeFromRawValue(std::string_view value) {
    if (value == "nat") {
        return NetworkMode::nat;
    }
    if (value == "hostOnly") {
        return NetworkMode::hostOnly;
    }
    return std::nullopt;
}

// The whole value must match, so "NAT" and "HostOnly" are accepted but "nat " is not. The patterns
// are static and are built once, on the first call.
std::optional<NetworkMode> networkModeFromText(std::string_view value) {
    static const pallinor::TextPattern nat("nat", pallinor::TextPattern::CaseSensitivity::insensitive);
    static const pallinor::TextPattern hostOnly("hostonly", pallinor::TextPattern::CaseSensitivity::insensitive);
    if (nat.matchesWhole(value)) {
        return NetworkMode::nat;
    }
    if (hostOnly.matchesWhole(value)) {
        return NetworkMode::hostOnly;
    }
    return std::nullopt;
}

// Any mode other than nat is written as "hostOnly", so a new enumerator needs its own case here
// and in both parsers above.
std::string_view text(NetworkMode mode) {
    return mode == NetworkMode::nat ? "nat" : "hostOnly";
}

void fromJSON(const pallinor::ValueReader& value, NetworkMode& mode) {
    const std::string& name = value.read<std::string>();
    const auto found = networkModeFromRawValue(name);
    // The dereference below relies on fail() not returning.
    if (!found) {
        value.fail(pallinor::DecodingError::Kind::dataCorrupted, "unknown network mode: " + name);
    }
    mode = *found;
}

pallinor::Json toJSON(NetworkMode mode) {
    return std::string(text(mode));
}

// The creation date is the moment of construction and cannot be passed in; fromJSON is the way to
// restore a stored date.
NetworkConfiguration::NetworkConfiguration(std::string name, NetworkMode mode,
                                           std::optional<Cofferly::IPv4CIDR> ipv4Subnet,
                                           std::optional<Cofferly::IPv6CIDR> ipv6Subnet, ResourceLabels labels,
                                           std::string plugin, StringMap options)
    : name_(std::move(name))
    , mode_(mode)
    , creationDate_(pallinor::Date::now())
    , ipv4Subnet_(std::move(ipv4Subnet))
    , ipv6Subnet_(std::move(ipv6Subnet))
    , labels_(std::move(labels))
    , plugin_(std::move(plugin))
    , options_(std::move(options)) {
    // The check reads name_, so it has to run after the members are initialised.
    validateName();
}

// One leading character, up to 61 in the middle and one trailing make 63 at most. The group is
// optional, so "a" is valid; "a-" is not, because the last character must be a letter or digit.
bool NetworkConfiguration::nameValid(const std::string& name) {
    static const pallinor::TextPattern pattern("[a-z0-9](?:[a-z0-9._-]{0,61}[a-z0-9])?");
    return pattern.matchesWhole(name);
}

void NetworkConfiguration::validateName() const {
    if (!nameValid(name_)) {
        throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::invalidArgument,
                                              "invalid network name: " + name_);
    }
}

NetworkConfiguration NetworkConfiguration::fromJSON(const ObjectReader& reader) {
    // The private default constructor checks nothing, so validateName() must run before this
    // object is returned.
    NetworkConfiguration config;
    config.name_ = reader.requiredOrLegacy<std::string>("name", "id");
    // A record without a creation date gets the Unix epoch rather than the current time, so
    // reading it again gives the same date.
    config.creationDate_ = readOptionalDate(reader, "creationDate")
                               .value_or(pallinor::Date::sinceReferenceDate(pallinor::Date::unixEpoch));
    config.mode_ = reader.required<NetworkMode>("mode");
    config.ipv4Subnet_ = reader.optionalOrLegacy<Cofferly::IPv4CIDR>("ipv4Subnet", "subnet");
    config.ipv6Subnet_ = reader.optional<Cofferly::IPv6CIDR>("ipv6Subnet");
    config.labels_ = ResourceLabels(reader.optional<StringMap>("labels").value_or(StringMap{}));
    // A "plugin" key selects the current layout, and "pluginInfo" is then not looked at. "options"
    // is read in this branch alone.
    if (std::optional<std::string> plugin = reader.optional<std::string>("plugin")) {
        config.plugin_ = std::move(*plugin);
        config.options_ = reader.optional<StringMap>("options").value_or(StringMap{});
    } else if (const std::optional<ObjectReader> legacy = reader.optional<ObjectReader>("pluginInfo")) {
        config.plugin_ = legacy->required<std::string>("plugin");
        // The older layout kept the variant beside the plug-in name; it now becomes an option. A
        // "pluginInfo" with plugin "p" and variant "v" gives plugin_ "p" and options_ {"variant":
        // "v"}.
        if (std::optional<std::string> variant = legacy->optional<std::string>("variant")) {
            config.options_["variant"] = std::move(*variant);
        }
    } else {
        // Neither layout names a plug-in, so the default is used and the options stay empty.
        config.plugin_ = defaultPlugin;
    }
    config.validateName();
    return config;
}

pallinor::Json NetworkConfiguration::toJSON(DateCoding coding) const {
    return ObjectWriter()
        .set("name", name_)
        .set("creationDate", dateJSON(creationDate_, coding))
        .set("mode", mode_)
        .setOptional("ipv4Subnet", ipv4Subnet_)
        .setOptional("ipv6Subnet", ipv6Subnet_)
        .set("labels", labels_)
        .set("plugin", plugin_)
        .set("options", options_)
        .take();
}

NetworkStatus NetworkStatus::fromJSON(const ObjectReader& reader) {
    return NetworkStatus{.ipv4Subnet = reader.required<Cofferly::IPv4CIDR>("ipv4Subnet"),
                         .ipv4Gateway = reader.required<Cofferly::IPv4Addr>("ipv4Gateway"),
                         .ipv6Subnet = reader.optional<Cofferly::IPv6CIDR>("ipv6Subnet")};
}

pallinor::Json NetworkStatus::toJSON() const {
    return ObjectWriter()
        .set("ipv4Subnet", ipv4Subnet)
        .set("ipv4Gateway", ipv4Gateway)
        .setOptional("ipv6Subnet", ipv6Subnet)
        .take();
}

std::string NetworkResource::generateId() {
    return defaultResourceIdentifier();
}

NetworkResource NetworkResource::fromJSON(const ObjectReader& reader) {
    return NetworkResource{.configuration = reader.required<NetworkConfiguration>("configuration"),
                           .status = reader.required<NetworkStatus>("status")};
}

// "id" repeats the configuration's name and is not read back, so changing it alone in stored JSON
// has no effect.
pallinor::Json NetworkResource::toJSON(DateCoding coding) const {
    return ObjectWriter()
        .set("id", id())
        .set("configuration", configuration.toJSON(coding))
        .set("status", status)
        .take();
}

static_assert(ManagedResource<NetworkResource>);

} // namespace ContainerResource
