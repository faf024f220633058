// ContainerJsonPaths: the forgiving walks over generic JSON objects that the tolerant readers of the
// `container` command line's output use (containers, images, registries): a missing key or a value of another
// kind gives nothing instead of an error. Pure; never throws.
//   const Json* reference = ContainerCLI::nestedValue({"configuration", "image", "reference"}, object);
//   ContainerCLI::firstStringValue({{"server"}, {"host"}, {"configuration", "server"}}, object);
#pragma once

#include "app/base/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor::ContainerCLI {

using KeyPath = std::vector<std::string_view>;

// The value at the path, each step an object holding the key; the object itself for an empty path.
const Json* nestedValue(const KeyPath& path, const Json& object);
// The strings under `field` of the objects of the array at the path, joined with ", " (empty ones count);
// nothing when the value is no array of objects or no element has a string there.
std::optional<std::string> stringArrayValue(const KeyPath& path, std::string_view field, const Json& object);
// A number as a signed 64-bit integer: fractions are cut off, values beyond the range clamp.
std::optional<std::int64_t> int64Value(const KeyPath& path, const Json& object);
// A boolean, or a number read as one (non-zero is true).
std::optional<bool> boolValue(const KeyPath& path, const Json& object);
// The first path that holds a string that is not blank, trimmed.
std::optional<std::string> firstStringValue(const std::vector<KeyPath>& paths, const Json& object);

} // namespace pallinor::ContainerCLI
