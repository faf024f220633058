#include "app/base/DecimalInteger.h"

#include <charconv>
#include <limits>

namespace pallinor {

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || negative)) {
        text.remove_prefix(1);
    }
    // from_chars would take a second minus sign itself.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    // Read as a magnitude, since the lowest value has no positive counterpart.
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    constexpr auto highest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > highest + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    if (negative) {
        return magnitude == highest + 1 ? std::numeric_limits<std::int64_t>::min()
                                        : -static_cast<std::int64_t>(magnitude);
    }
    return static_cast<std::int64_t>(magnitude);
}

} // namespace pallinor
