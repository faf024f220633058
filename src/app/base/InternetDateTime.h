// InternetDateTime: the one reader of internet date-times (RFC 3339: full date, "T", full time, then "Z" or a
// signed "+HH:MM" offset), as AWS writes its time stamps and images their creation times. The form with a
// fraction of a second is tried first, then the one without, unless the caller requires the fraction. Pure and
// thread-safe.
//   parseInternetDateTime("2025-03-04T07:06:07+02:00");   // the instant 05:06:07Z
//   parseInternetDateTime("2025-03-04T05:06:07");         // none: no time zone
//   parseInternetDateTime("2025-03-04T05:06:07Z", InternetDateTimeFraction::required);   // none: no fraction
#pragma once

#include "app/base/Date.h"

#include <optional>
#include <string_view>

namespace pallinor {

enum class InternetDateTimeFraction { optional, required };

std::optional<Date> parseInternetDateTime(std::string_view text,
                                          InternetDateTimeFraction fraction = InternetDateTimeFraction::optional);

} // namespace pallinor
