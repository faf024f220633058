// MissingRecordValue: the mark a row of the container runtime carries for a value the runtime did not report, so
// screens that edit a row's value can tell it from a real one. Pure.
//   row.cpus == missingRecordValue   // nothing reported
#pragma once

#include <string_view>

namespace pallinor {

inline constexpr std::string_view missingRecordValue = "\xE2\x80\x94"; // U+2014 EM DASH

} // namespace pallinor
