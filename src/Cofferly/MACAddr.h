// MACAddr: a 48-bit hardware address. Read with ":" or "-" between the six two-digit pairs, in either letter
// case; written as six lower-case pairs joined by ":". One JSON string; bad text fails as corrupted data.
//   MACAddr::parse("02-42-AC-11-00-02")->text();   // "02:42:ac:11:00:02"
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Cofferly {

class MACAddr {
public:
    using Bytes = std::array<std::uint8_t, 6>;

    explicit constexpr MACAddr(const Bytes& bytes)
        : bytes_(bytes) {}

    static std::optional<MACAddr> parse(std::string_view text);
    static MACAddr fromJSON(const pallinor::ValueReader& value);

    constexpr const Bytes& bytes() const { return bytes_; }
    std::string text() const;
    pallinor::Json toJSON() const { return text(); }

    friend constexpr bool operator==(const MACAddr&, const MACAddr&) = default;

private:
    Bytes bytes_;
};

} // namespace Cofferly
