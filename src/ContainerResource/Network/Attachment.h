// Attachment, AttachmentConfiguration: a container's link to one network. AttachmentConfiguration is what a
// configuration asks for (network name, host name, MAC address, MTU); Attachment is what the services assigned.
// Attachment's reader falls back to the older keys "address" and "gateway" when the current ones cannot be read.
// No validation. Plain values.
//   const auto attachment = pallinor::decodeJson<Attachment>(text);
//   attachment.ipv4Address.text();   // "192.168.64.3/24"
#pragma once

#include "Cofferly/CIDR.h"
#include "Cofferly/IPAddress.h"
#include "Cofferly/MACAddr.h"

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ContainerResource {

struct Attachment {
    std::string network{};
    std::string hostname{};
    Cofferly::IPv4CIDR ipv4Address;
    Cofferly::IPv4Addr ipv4Gateway;
    std::optional<Cofferly::IPv6CIDR> ipv6Address{};
    std::optional<Cofferly::MACAddr> macAddress{};
    std::optional<std::uint32_t> mtu{};
    std::optional<std::string> variant{};

    static Attachment fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

struct AttachmentOptions {
    std::string hostname{};
    std::optional<Cofferly::MACAddr> macAddress{};
    std::optional<std::uint32_t> mtu{};

    static AttachmentOptions fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

struct AttachmentConfiguration {
    std::string network{};
    AttachmentOptions options{};

    static AttachmentConfiguration fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

} // namespace ContainerResource
