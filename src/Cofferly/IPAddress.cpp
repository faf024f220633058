/*
 * Converts IPv4 and IPv6 addresses between text and binary through the C library's inet_pton and
 * inet_ntop. The JSON readers go through the shared readAddressText template, which calls the
 * type's own parse, so JSON takes the same text as parse. IPAddr holds one of the two kinds and
 * hands both directions on to it.
 */
#include "Cofferly/IPAddress.h"

#include <cstring>

#include <arpa/inet.h>

namespace Cofferly {

std::optional<IPv4Addr> IPv4Addr::parse(std::string_view text) {
    // inet_pton takes a terminated string; glibc's AF_INET form is strict dotted decimal without leading zeros.
    const std::string terminated(text);
    in_addr address{};
    // The size comparison refuses text with an embedded NUL, where inet_pton would stop and accept
    // the part before it.
    if (terminated.size() != std::strlen(terminated.c_str()) || inet_pton(AF_INET, terminated.c_str(), &address) != 1) {
        return std::nullopt;
    }
    return IPv4Addr(ntohl(address.s_addr));
}

IPv4Addr IPv4Addr::fromJSON(const pallinor::ValueReader& value) {
    return detail::readAddressText<IPv4Addr>(value, "IPv4 address");
}

std::string IPv4Addr::text() const {
    return std::to_string(value_ >> 24) + "." + std::to_string((value_ >> 16) & 0xFF) + "." +
           std::to_string((value_ >> 8) & 0xFF) + "." + std::to_string(value_ & 0xFF);
}

std::optional<IPv6Addr> IPv6Addr::parse(std::string_view text) {
    const std::string terminated(text);
    Bytes bytes{};
    if (terminated.size() != std::strlen(terminated.c_str()) ||
        inet_pton(AF_INET6, terminated.c_str(), bytes.data()) != 1) {
        return std::nullopt;
    }
    return IPv6Addr(bytes);
}

IPv6Addr IPv6Addr::fromJSON(const pallinor::ValueReader& value) {
    return detail::readAddressText<IPv6Addr>(value, "IPv6 address");
}

std::string IPv6Addr::text() const {
    // glibc's inet_ntop writes RFC 5952 text: lower case, the longest run of two or more zero groups as "::".
    char buffer[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, bytes_.data(), buffer, sizeof buffer);
    return buffer;
}

std::optional<IPAddr> IPAddr::parse(std::string_view text) {
    // No text parses as both kinds, since IPv6 text needs a colon and IPv4 text cannot hold one.
    if (const std::optional<IPv4Addr> v4 = IPv4Addr::parse(text)) {
        return IPAddr(*v4);
    }
    if (const std::optional<IPv6Addr> v6 = IPv6Addr::parse(text)) {
        return IPAddr(*v6);
    }
    return std::nullopt;
}

IPAddr IPAddr::fromJSON(const pallinor::ValueReader& value) {
    return detail::readAddressText<IPAddr>(value, "IP address");
}

std::string IPAddr::text() const {
    return std::visit([](const auto& address) { return address.text(); }, address_);
}

} // namespace Cofferly
