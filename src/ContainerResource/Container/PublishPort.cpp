/*
 * Checks, codes and compares published port runs. Construction and JSON reading both pass through
 * the one constructor, so an existing PublishPort has a count of at least 1 and neither run passes
 * 65535. hasOverlaps() builds on that when it walks the host ports.
 */
#include "ContainerResource/Container/PublishPort.h"

#include "Cofferly/ContainerRuntimeError.h"

#include "app/base/JsonWriter.h"
#include "app/base/UnicodeText.h"

#include <set>

namespace ContainerResource {
namespace {

void validatePortRange(std::uint16_t port, std::uint16_t count) {
    // The last port is port + count - 1, so the sum may reach 65536: port 65535 with count 1
    // passes, with count 2 it gives 65537 and is refused. A zero count needs its own test because
    // its sum would pass.
    if (count == 0 || std::uint32_t{port} + count > 65536) {
        throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::invalidArgument,
                                              "invalid port and count: " + std::to_string(port) + ", " +
                                                  std::to_string(count));
    }
}

} // namespace

std::optional<PublishProtocol> publishProtocolFromText(std::string_view value) {
    // Folds the case, then leaves the decision to the exact match, so "TCP" works here.
    return publishProtocolFromRawValue(pallinor::lowercased(value));
}

std::optional<PublishProtocol> publishProtocolFromRawValue(std::string_view value) {
    if (value == "tcp") {
        return PublishProtocol::tcp;
    }
    if (value == "udp") {
        return PublishProtocol::udp;
    }
    return std::nullopt;
}

std::string_view text(PublishProtocol protocol) {
    return protocol == PublishProtocol::tcp ? "tcp" : "udp";
}

void fromJSON(const pallinor::ValueReader& value, PublishProtocol& protocol) {
    const std::string& name = value.read<std::string>();
    // JSON uses the exact form: "TCP" is refused here although publishProtocolFromText() accepts
    // it.
    const auto found = publishProtocolFromRawValue(name);
    if (!found) {
        value.fail(pallinor::DecodingError::Kind::dataCorrupted, "unknown protocol: " + name);
    }
    protocol = *found;
}

pallinor::Json toJSON(PublishProtocol protocol) {
    return std::string(text(protocol));
}

PublishPort::PublishPort(Cofferly::IPAddr hostAddress, std::uint16_t hostPort, std::uint16_t containerPort,
                         PublishProtocol proto, std::uint16_t count)
    : hostAddress_(hostAddress)
    , hostPort_(hostPort)
    , containerPort_(containerPort)
    , proto_(proto)
    , count_(count) {
    // One count serves both runs: 8080 and 80 with count 3 checks 8080 to 8082 and 80 to 82.
    validatePortRange(hostPort_, count_);
    validatePortRange(containerPort_, count_);
}

PublishPort PublishPort::fromJSON(const pallinor::ObjectReader& reader) {
    // A missing "count" means a single port, while an explicit 0 is kept and refused by the
    // constructor.
    return PublishPort(reader.required<Cofferly::IPAddr>("hostAddress"), reader.required<std::uint16_t>("hostPort"),
                       reader.required<std::uint16_t>("containerPort"), reader.required<PublishProtocol>("proto"),
                       reader.optional<std::uint16_t>("count").value_or(1));
}

pallinor::Json PublishPort::toJSON() const {
    return pallinor::ObjectWriter()
        .set("hostAddress", hostAddress_)
        .set("hostPort", hostPort_)
        .set("containerPort", containerPort_)
        .set("proto", proto_)
        .set("count", count_)
        .take();
}

bool hasOverlaps(const std::vector<PublishPort>& ports) {
    // Keyed by port and protocol, so 53 over tcp and 53 over udp can coexist. The host address is
    // not part of the key: the same port on two addresses counts as an overlap.
    std::set<std::pair<std::uint32_t, PublishProtocol>> seen;
    for (const PublishPort& port : ports) {
        for (std::uint32_t offset = 0; offset < port.count(); ++offset) {
            // emplace() reports false for a pair already present. With 8080 count 3 followed by
            // 8082 count 1 on the same protocol, 8082 is met twice and the answer is true.
            if (!seen.emplace(port.hostPort() + offset, port.proto()).second) {
                return true;
            }
        }
    }
    return false;
}

} // namespace ContainerResource
