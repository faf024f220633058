// DockerDisplayText: the display forms of the Docker rows: raw JSON pretty-printed with sorted keys (two blanks
// of indentation, " : " between name and value, "/" written as "\/", as the rows have always shown it), byte
// counts in decimal file-size units, and instants as ISO 8601 UTC with whole seconds. Pure; never fail.
//   prettySortedJson(parseJson(R"({"b":1,"a":"x/y"})"));   // "{\n  \"a\" : \"x\\/y\",\n  \"b\" : 1\n}"
//   byteCountText(1'500'000);                               // "1.5 MB"
//   unixSecondsText(0);                                     // "1970-01-01T00:00:00Z"
#pragma once

#include "app/base/Json.h"

#include <cstdint>
#include <string>

namespace pallinor {

std::string prettySortedJson(const Json& value);

// "0 bytes" to "999 bytes", then KB (whole), MB (one decimal) and GB (two decimals), powers of 1000; the text
// is a number, a blank and a unit, as ImageRow reads sizes back.
std::string byteCountText(std::int64_t bytes);

std::string unixSecondsText(double unixSeconds);

} // namespace pallinor
