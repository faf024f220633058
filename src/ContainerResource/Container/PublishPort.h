// PublishPort: a run of `count` consecutive ports of one protocol published from a host address to a container.
// The constructor and the JSON reader refuse a run that is empty or passes port 65535, with
// ContainerRuntimeError(invalidArgument) "invalid port and count: P, C" (the host run is checked first).
// hasOverlaps() finds a host port and protocol published twice. Plain values.
//   const PublishPort web(*IPAddr::parse("0.0.0.0"), 8080, 80, PublishProtocol::tcp, 1);
#pragma once

#include "Cofferly/IPAddress.h"

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ContainerResource {

enum class PublishProtocol { tcp, udp };

// Any letter case.
std::optional<PublishProtocol> publishProtocolFromText(std::string_view text);
// Exactly "tcp" or "udp".
std::optional<PublishProtocol> publishProtocolFromRawValue(std::string_view text);
std::string_view text(PublishProtocol protocol);
void fromJSON(const pallinor::ValueReader& value, PublishProtocol& protocol);
pallinor::Json toJSON(PublishProtocol protocol);

class PublishPort {
public:
    PublishPort(Cofferly::IPAddr hostAddress, std::uint16_t hostPort, std::uint16_t containerPort,
                PublishProtocol proto, std::uint16_t count);

    const Cofferly::IPAddr& hostAddress() const { return hostAddress_; }
    std::uint16_t hostPort() const { return hostPort_; }
    std::uint16_t containerPort() const { return containerPort_; }
    PublishProtocol proto() const { return proto_; }
    std::uint16_t count() const { return count_; }

    static PublishPort fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;

private:
    Cofferly::IPAddr hostAddress_;
    std::uint16_t hostPort_;
    std::uint16_t containerPort_;
    PublishProtocol proto_;
    std::uint16_t count_;
};

bool hasOverlaps(const std::vector<PublishPort>& ports);

} // namespace ContainerResource
