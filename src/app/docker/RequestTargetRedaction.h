// RequestTargetRedaction: the form of a request target that goes to the log. Build arguments often carry tokens,
// and labels may: the values of the "buildargs" and "labels" query objects become "<redacted>", their keys stay,
// so a log still shows what was asked, as the container command line's --env values are shown. Everything else
// is kept byte for byte. Pure and thread-safe; never fails (a value that is not a JSON object is redacted whole).
//   redactedRequestTarget("/v1.40/build?buildargs=%7B%22TOKEN%22%3A%22s%22%7D")
//       // "/v1.40/build?buildargs=%7B%22TOKEN%22%3A%22%3Credacted%3E%22%7D"
#pragma once

#include <string>
#include <string_view>

namespace pallinor {

std::string redactedRequestTarget(std::string_view target);

} // namespace pallinor
