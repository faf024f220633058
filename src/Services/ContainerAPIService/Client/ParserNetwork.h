// Parser (networks): the container command line's -p/--publish, --publish-socket and --network texts read into
// published ports, published sockets and network requests, and the check of DNS domain names. Limits on a whole
// list (how many ports, overlapping host ports) are the caller's. Failures are
// ContainerRuntimeError(invalidArgument) with fixed texts; publishSocket also passes on PublishSocket's own
// refusal, FilePathError and the std::filesystem::filesystem_error of making the socket's folder. Thread-safe;
// only publishSocket touches the file system (it looks at the host path and makes its missing folders).
//   Parser::publishPort("127.0.0.1:8080:80/udp");   // udp, host 127.0.0.1 port 8080, container port 80, count 1
//   Parser::network("default,mtu=1500").mtu;        // 1500
//   Parser::isValidDomainName("example.test");      // true
#pragma once

#include "ContainerResource/Container/PublishPort.h"
#include "ContainerResource/Container/PublishSocket.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ContainerAPIClient::Parser {

// A --network text: a network name with an optional MAC address (kept as typed, checked later) and MTU.
struct ParsedNetwork {
    std::string name;
    std::optional<std::string> macAddress{};
    std::optional<std::uint32_t> mtu{};
};

// [host address:]host port[-end]:container port[-end][/tcp|/udp]; an IPv6 host address in brackets.
ContainerResource::PublishPort publishPort(std::string_view text);
std::vector<ContainerResource::PublishPort> publishPorts(const std::vector<std::string>& texts);

// host path:container path. A relative host path is taken from the working directory; its missing folders are
// made. Anything already at the host path is refused, never replaced: a socket may be in use, and any other
// item is not this option's to remove.
ContainerResource::PublishSocket publishSocket(std::string_view text);
std::vector<ContainerResource::PublishSocket> publishSockets(const std::vector<std::string>& texts);

// name[,mac=<address>][,mtu=<1280...65535>]
ParsedNetwork network(std::string_view text);

// Labels of letters, digits and inner hyphens, at most 63 characters each and 255 in all; no final dot.
bool isValidDomainName(std::string_view name);
bool isValidDomainNameLabel(std::string_view label);

} // namespace ContainerAPIClient::Parser
