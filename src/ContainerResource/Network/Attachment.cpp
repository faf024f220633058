/*
 * Converts network attachments, both the requested and the assigned form, to and from JSON. An
 * assigned attachment is read with its network and host name first, then its IPv4 address and
 * gateway through a helper that also knows the older key names, then the optional fields. Writing
 * uses the current key names alone, so an old record that is read and written again comes out in
 * the new layout.
 */
#include "ContainerResource/Network/Attachment.h"

#include "app/base/JsonWriter.h"

namespace ContainerResource {

using pallinor::ObjectReader;
using pallinor::ObjectWriter;

namespace {

// Any failure of the current key (absent, null, wrong type, bad text) is dropped for the required legacy key.
template<class Value>
Value readWithLegacyFallback(const ObjectReader& reader, std::string_view key, std::string_view legacyKey) {
    try {
        // An empty optional is no error, so it leaves the try block normally and reaches the
        // legacy read below.
        if (std::optional<Value> current = reader.optional<Value>(key)) {
            return *current;
        }
    } catch (const pallinor::DecodingError&) {
    }
    // This read is outside the try block, so its error reaches the caller. When both keys are
    // unusable, the failure reported is the legacy key's, not the one swallowed above.
    return reader.required<Value>(legacyKey);
}

} // namespace

Attachment Attachment::fromJSON(const ObjectReader& reader) {
    std::string network = reader.required<std::string>("network");
    std::string hostname = reader.required<std::string>("hostname");
    const Cofferly::IPv4CIDR address = readWithLegacyFallback<Cofferly::IPv4CIDR>(reader, "ipv4Address", "address");
    const Cofferly::IPv4Addr gateway = readWithLegacyFallback<Cofferly::IPv4Addr>(reader, "ipv4Gateway", "gateway");
    return Attachment{
        .network = std::move(network),
        .hostname = std::move(hostname),
        .ipv4Address = address,
        .ipv4Gateway = gateway,
        .ipv6Address = reader.optional<Cofferly::IPv6CIDR>("ipv6Address"),
        .macAddress = reader.optional<Cofferly::MACAddr>("macAddress"),
        .mtu = reader.optional<std::uint32_t>("mtu"),
        .variant = reader.optional<std::string>("variant"),
    };
}

pallinor::Json Attachment::toJSON() const {
    return ObjectWriter()
        .set("network", network)
        .set("hostname", hostname)
        .set("ipv4Address", ipv4Address)
        .set("ipv4Gateway", ipv4Gateway)
        .setOptional("ipv6Address", ipv6Address)
        .setOptional("macAddress", macAddress)
        .setOptional("mtu", mtu)
        .setOptional("variant", variant)
        .take();
}

AttachmentOptions AttachmentOptions::fromJSON(const ObjectReader& reader) {
    return AttachmentOptions{.hostname = reader.required<std::string>("hostname"),
                             .macAddress = reader.optional<Cofferly::MACAddr>("macAddress"),
                             .mtu = reader.optional<std::uint32_t>("mtu")};
}

pallinor::Json AttachmentOptions::toJSON() const {
    return ObjectWriter()
        .set("hostname", hostname)
        .setOptional("macAddress", macAddress)
        .setOptional("mtu", mtu)
        .take();
}

AttachmentConfiguration AttachmentConfiguration::fromJSON(const ObjectReader& reader) {
    return AttachmentConfiguration{.network = reader.required<std::string>("network"),
                                   .options = reader.required<AttachmentOptions>("options")};
}

pallinor::Json AttachmentConfiguration::toJSON() const {
    return ObjectWriter().set("network", network).set("options", options).take();
}

} // namespace ContainerResource
