#include "app/base/DecimalInteger.h"

#include <charconv>
#include <limits>

namespace pallinor {
namespace {

// The digits alone, the sign already taken off; from_chars would take a second minus sign itself.
std::optional<std::uint64_t> parseMagnitude(std::string_view digits) {
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return magnitude;
}

} // namespace

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || negative)) {
        text.remove_prefix(1);
    }
    // Read as a magnitude, since the lowest value has no positive counterpart.
    const std::optional<std::uint64_t> magnitude = parseMagnitude(text);
    constexpr auto highest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!magnitude || *magnitude > highest + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    if (negative) {
        return *magnitude == highest + 1 ? std::numeric_limits<std::int64_t>::min()
                                         : -static_cast<std::int64_t>(*magnitude);
    }
    return static_cast<std::int64_t>(*magnitude);
}

std::optional<std::uint64_t> parseDecimalUnsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    return parseMagnitude(text);
}

} // namespace pallinor
