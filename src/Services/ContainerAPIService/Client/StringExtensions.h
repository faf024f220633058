// StringExtensions: the small text functions the option parsers share. split cuts as the option texts are cut:
// empty pieces are dropped and do not count as cuts, unless the caller keeps them. The date functions read an ISO 8601
// internet date-time that must carry a fraction of a second, and fromISO8601DateString writes it again with a date
// pattern (the letters y M d H h m s S a and quoted text, in the process's time zone). Pure apart from the time zone;
// never throws.
//   split("a==b=c", '=', 1);                                              // {"a", "=b=c"}
//   split("net,", ',', unlimitedSplits, EmptyPieces::kept);               // {"net", ""}
//   fromISO8601DateString("2025-01-15T09:30:12.345Z", "yyyy-MM-dd");      // "2025-01-15" in UTC
#pragma once

#include "app/base/Date.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ContainerAPIClient::StringExtensions {

inline constexpr std::size_t unlimitedSplits = std::numeric_limits<std::size_t>::max();

enum class EmptyPieces { omitted, kept };

// At most maxSplits cuts; what follows the last cut is one piece, separators and all. The pieces stay views into
// `text`.
std::vector<std::string_view> split(std::string_view text, char separator, std::size_t maxSplits = unlimitedSplits,
                                    EmptyPieces empty = EmptyPieces::omitted);

// Removes every leading occurrence of the character.
void trimLeft(std::string& text, char character);
bool isAbsolutePath(std::string_view text);

std::optional<pallinor::Date> fromISO8601Date(std::string_view text);
// Nothing when the text does not read or the pattern holds a letter outside the ones above.
std::optional<std::string> fromISO8601DateString(std::string_view text, std::string_view format);

} // namespace ContainerAPIClient::StringExtensions
