// DecimalInteger: reads a whole text as a decimal integer, an optional sign and then digits only.
// No blanks, no base prefixes; a value outside 64 bits does not read.
//   parseDecimalInteger("-12");    // -12
//   parseDecimalInteger("1.5");    // nothing
//   parseDecimalUnsigned("+12");   // 12; "-0" gives nothing
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pallinor {

std::optional<std::int64_t> parseDecimalInteger(std::string_view text);
// Only "+" may stand before the digits.
std::optional<std::uint64_t> parseDecimalUnsigned(std::string_view text);

} // namespace pallinor
