// CIDR: an address with a prefix length, "192.168.64.2/24" or "fd00::2/64". The address is kept as written,
// host bits included, because attachments carry a host's address with its subnet's prefix. Prefixes are
// decimal without leading zeros, 0 to 32 and 0 to 128. One JSON string each; bad text fails as corrupted data.
//   const auto subnet = IPv4CIDR::parse("10.0.0.0/8");   // subnet->prefixLength() == 8
#pragma once

#include "Cofferly/IPAddress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Cofferly {

template<class Address, int maxPrefix>
class CIDR {
public:
    CIDR(Address address, std::uint8_t prefixLength)
        : address_(address)
        , prefixLength_(prefixLength) {}

    static std::optional<CIDR> parse(std::string_view text);
    static CIDR fromJSON(const pallinor::ValueReader& value) {
        return detail::readAddressText<CIDR>(value, maxPrefix == 32 ? "IPv4 CIDR" : "IPv6 CIDR");
    }

    const Address& address() const { return address_; }
    std::uint8_t prefixLength() const { return prefixLength_; }
    std::string text() const { return address_.text() + "/" + std::to_string(prefixLength_); }
    pallinor::Json toJSON() const { return text(); }

    friend bool operator==(const CIDR&, const CIDR&) = default;

private:
    Address address_;
    std::uint8_t prefixLength_;
};

// The prefix of "address/prefix" as a number, when it is decimal without leading zeros and at most maxPrefix.
std::optional<std::uint8_t> parsePrefixLength(std::string_view text, int maxPrefix);

template<class Address, int maxPrefix>
std::optional<CIDR<Address, maxPrefix>> CIDR<Address, maxPrefix>::parse(std::string_view text) {
    const std::size_t slash = text.rfind('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<Address> address = Address::parse(text.substr(0, slash));
    const std::optional<std::uint8_t> prefix = parsePrefixLength(text.substr(slash + 1), maxPrefix);
    if (!address || !prefix) {
        return std::nullopt;
    }
    return CIDR(*address, *prefix);
}

using IPv4CIDR = CIDR<IPv4Addr, 32>;
using IPv6CIDR = CIDR<IPv6Addr, 128>;

} // namespace Cofferly
