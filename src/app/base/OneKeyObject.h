// OneKeyObject: enumerations coded as an object with exactly one key, the case's name, over the case's
// values ({"block":{"format":"ext4",...}}, {"tmpfs":{}}). Reading ignores keys that name no case; none, or
// more than one, throws DecodingError(typeMismatch, "Invalid number of keys found, expected one.") at the
// object's path. Pure functions.
//   const OneKeyCase found = readOneKeyCase(reader, {"on", "off", "auto"});
//   mode = static_cast<CacheMode>(found.index);             // found.value.object() holds the case's values
//   Json written = writeOneKeyCase("block", ObjectWriter().set("format", format).take());
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

namespace pallinor {

struct OneKeyCase {
    std::size_t index;     // the case's position in the names given
    std::string_view name; // one of the names given
    ValueReader value;     // the value under the key; for a case with values, read it with .object()
};

OneKeyCase readOneKeyCase(const ValueReader& value, std::span<const std::string_view> caseNames);

inline OneKeyCase readOneKeyCase(const ValueReader& value, std::initializer_list<std::string_view> caseNames) {
    return readOneKeyCase(value, std::span(caseNames.begin(), caseNames.size()));
}

// The value defaults to the empty object of a case without values.
Json writeOneKeyCase(std::string_view caseName, Json value = Json::object());

} // namespace pallinor
