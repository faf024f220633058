// ParserSupport: what the option parsers share: cutting a text at a separator, reading the unsigned numbers in
// it, and their one failure. A cut keeps or drops empty pieces and may stop after a number of cuts; dropped
// empty pieces do not count as cuts, so "a==b" cut once at "=" dropping empty pieces gives "a" and "=b". Pure
// and thread-safe; only failInvalidArgument throws (ContainerRuntimeError, code invalidArgument, no cause).
//   piecesOmittingEmpty("a,,b", ',');        // {"a", "b"}
//   piecesKeepingEmpty("net,", ',');         // {"net", ""}
//   unsignedNumber<std::uint16_t>("+80");    // 80; "-1", "8 0" and "65536" give nothing
//   failInvalidArgument("network name cannot be empty");
#pragma once

#include "app/base/DecimalInteger.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ContainerAPIClient::Parser {

[[noreturn]] void failInvalidArgument(std::string message);

inline constexpr std::size_t unlimitedCuts = std::numeric_limits<std::size_t>::max();

// The pieces stay views into `text`.
std::vector<std::string_view> piecesOmittingEmpty(std::string_view text, char separator,
                                                  std::size_t maxCuts = unlimitedCuts);
std::vector<std::string_view> piecesKeepingEmpty(std::string_view text, char separator,
                                                 std::size_t maxCuts = unlimitedCuts);

std::vector<std::string> copies(const std::vector<std::string_view>& pieces);

// Decimal digits with an optional leading "+", within the range of Unsigned.
template<class Unsigned>
std::optional<Unsigned> unsignedNumber(std::string_view text) {
    static_assert(std::numeric_limits<Unsigned>::max() < std::numeric_limits<std::uint64_t>::max());
    if (text.starts_with('-')) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> value = pallinor::parseDecimalInteger(text);
    if (!value || *value > static_cast<std::int64_t>(std::numeric_limits<Unsigned>::max())) {
        return std::nullopt;
    }
    return static_cast<Unsigned>(*value);
}

} // namespace ContainerAPIClient::Parser
