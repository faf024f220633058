/*
 * Converts request schemes to and from their text and settles "auto" for a given host. Both
 * conversions search one table, so they cannot disagree. schemeFor() returns an explicit scheme
 * unchanged and asks isInternalHost() only for the automatic one.
 */
#include "Cofferly/RequestScheme.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/IPAddress.h"

#include <array>
#include <cstdint>
#include <utility>

namespace Cofferly {

namespace {

// A new scheme needs a row here, or it can be neither parsed nor written.
constexpr std::array<std::pair<RequestScheme, std::string_view>, 3> rawValues{{
    {RequestScheme::http, "http"},
    {RequestScheme::https, "https"},
    {RequestScheme::automatic, "auto"},
}};

// An address is in the range when address & mask equals network, so network must have no bits
// outside mask.
struct PrivateRange {
    std::uint32_t network;
    std::uint32_t mask;
};

constexpr std::array<PrivateRange, 4> privateRanges{{
    {0x0A000000, 0xFF000000}, // 10.0.0.0/8
    {0x7F000000, 0xFF000000}, // 127.0.0.0/8
    {0xAC100000, 0xFFF00000}, // 172.16.0.0/12
    {0xC0A80000, 0xFFFF0000}, // 192.168.0.0/16
}};

} // namespace

// The match is exact and case-sensitive: "HTTP" gives nullopt.
std::optional<RequestScheme> requestSchemeFromRawValue(std::string_view text) {
    for (const auto& [scheme, raw] : rawValues) {
        if (raw == text) {
            return scheme;
        }
    }
    return std::nullopt;
}

RequestScheme parseRequestScheme(std::string_view text) {
    if (const std::optional<RequestScheme> scheme = requestSchemeFromRawValue(text)) {
        return *scheme;
    }
    throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidArgument,
                                "unsupported scheme " + std::string(text));
}

std::string_view rawValue(RequestScheme scheme) {
    for (const auto& [candidate, raw] : rawValues) {
        if (candidate == scheme) {
            return raw;
        }
    }
    // Reached only for a value without a row in the table.
    return {};
}

RequestScheme schemeFor(RequestScheme scheme, std::string_view host,
                        const std::optional<std::string>& internalDnsDomain) {
    // Comes before the scheme test, so that an empty host fails even with an explicit scheme.
    if (host.empty()) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidArgument, "host cannot be empty");
    }
    if (scheme != RequestScheme::automatic) {
        return scheme;
    }
    return isInternalHost(host, internalDnsDomain) ? RequestScheme::http : RequestScheme::https;
}

bool isInternalHost(std::string_view host, const std::optional<std::string>& internalDnsDomain) {
    if (host == "localhost") {
        return true;
    }
    // The added dot demands a whole label: with the domain "test", "db.test" is internal, but
    // "test" and "mytest" are not.
    if (internalDnsDomain && host.ends_with("." + *internalDnsDomain)) {
        return true;
    }
    const std::optional<IPv4Addr> address = IPv4Addr::parse(host);
    if (!address) {
        return false;
    }
    for (const PrivateRange& range : privateRanges) {
        if ((address->value() & range.mask) == range.network) {
            return true;
        }
    }
    return false;
}

} // namespace Cofferly
