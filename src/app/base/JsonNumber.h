// JsonNumber: a JSON number read leniently as a 64-bit integer, for values that come from outside and are only
// shown or sorted (counts, sizes): a fraction is cut toward zero, a value beyond the range is clamped to its
// nearest end, NaN gives 0. Nothing when the value is no number. Pure and thread-safe.
//   clampedInt64(parseJson("1e30"));   // 9223372036854775807
//   clampedInt64(parseJson("-2.7"));   // -2
#pragma once

#include "app/base/Json.h"

#include <cstdint>
#include <optional>

namespace pallinor {

std::optional<std::int64_t> clampedInt64(const Json& value);

} // namespace pallinor
