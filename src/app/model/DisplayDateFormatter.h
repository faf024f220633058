// DisplayDateFormatter: turns the date texts that the `container` command line and the Docker Engine print
// into dates. Three forms are read, the whole text each time:
//   2024-05-01T10:20:30Z                  ISO 8601 internet time; the zone is "Z", "+HH:MM" or "+HHMM"
//   2024-05-01T10:20:30.123456789+02:00   the same with a fraction of any number of digits (Docker prints nine)
//   2024-05-01 10:20:30 +0000 UTC         "yyyy-MM-dd HH:mm:ss Z z": the instant comes from the numeric offset;
//                                         the zone name after it may be letters or a signed number ("+0530")
// Anything else gives nothing. Stateless and thread-safe; never throws.
//   std::optional<Date> created = DisplayDateFormatter::parse(row.created);
#pragma once

#include "app/base/Date.h"

#include <optional>
#include <string_view>

namespace pallinor::DisplayDateFormatter {

std::optional<Date> parse(std::string_view text);

} // namespace pallinor::DisplayDateFormatter
