// CapitalizedWords: a status word as the screens show it, every word with its first letter in upper case and the
// rest in lower case. Pure.
//   capitalizedWords("not running");   // "Not Running"
#pragma once

#include <string>

namespace pallinor {

std::string capitalizedWords(const std::string& text);

} // namespace pallinor
