// asciiLowercased: A-Z mapped to a-z, every other byte left as it is, whatever the process locale: for the words
// of protocols (header names, URL schemes, host names in proxy settings), which are ASCII by definition.
//   const std::string name = pallinor::asciiLowercased("Content-Type");   // "content-type"
#pragma once

#include <string>
#include <string_view>

namespace pallinor {

std::string asciiLowercased(std::string_view text);

} // namespace pallinor
