// IPAddress: the addresses of the container-runtime package. IPv4Addr is strict dotted decimal (no leading
// zeros) held as a 32-bit value, first octet highest; IPv6Addr is 16 bytes written in RFC 5952 form; IPAddr is
// either. Each is one JSON string of its text; reading text that does not parse fails as corrupted data.
// Plain values; parse() never throws.
//   const auto gateway = IPv4Addr::parse("192.168.64.1");   // gateway->value() == 0xC0A84001
//   IPAddr::parse("::1")->text();                            // "::1"
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Cofferly {

class IPv4Addr {
public:
    constexpr IPv4Addr() = default;
    explicit constexpr IPv4Addr(std::uint32_t value)
        : value_(value) {}

    static std::optional<IPv4Addr> parse(std::string_view text);
    static IPv4Addr fromJSON(const pallinor::ValueReader& value);

    constexpr std::uint32_t value() const { return value_; }
    std::string text() const;
    pallinor::Json toJSON() const { return text(); }

    friend constexpr bool operator==(IPv4Addr, IPv4Addr) = default;

private:
    std::uint32_t value_ = 0;
};

class IPv6Addr {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr IPv6Addr() = default;
    explicit constexpr IPv6Addr(const Bytes& bytes)
        : bytes_(bytes) {}

    static std::optional<IPv6Addr> parse(std::string_view text);
    static IPv6Addr fromJSON(const pallinor::ValueReader& value);

    constexpr const Bytes& bytes() const { return bytes_; }
    std::string text() const;
    pallinor::Json toJSON() const { return text(); }

    friend constexpr bool operator==(const IPv6Addr&, const IPv6Addr&) = default;

private:
    Bytes bytes_{};
};

class IPAddr {
public:
    IPAddr(IPv4Addr address)
        : address_(address) {}
    IPAddr(IPv6Addr address)
        : address_(address) {}

    // IPv4 text first, then IPv6.
    static std::optional<IPAddr> parse(std::string_view text);
    static IPAddr fromJSON(const pallinor::ValueReader& value);

    bool isIPv4() const { return std::holds_alternative<IPv4Addr>(address_); }
    const std::variant<IPv4Addr, IPv6Addr>& address() const { return address_; }
    std::string text() const;
    pallinor::Json toJSON() const { return text(); }

    friend bool operator==(const IPAddr&, const IPAddr&) = default;

private:
    std::variant<IPv4Addr, IPv6Addr> address_;
};

namespace detail {
// Reads a string and parses it, failing as corrupted data with "invalid <what>: <text>".
template<class Address>
Address readAddressText(const pallinor::ValueReader& value, std::string_view what) {
    const std::string& text = value.read<std::string>();
    if (const std::optional<Address> address = Address::parse(text)) {
        return *address;
    }
    value.fail(pallinor::DecodingError::Kind::dataCorrupted, "invalid " + std::string(what) + ": " + text);
}
} // namespace detail

} // namespace Cofferly
