// URIReference: the RFC 3986 check of a URI-reference, an absolute URI ("https://host/a?b#c") or a relative
// reference ("../a", "//host/a", "?q"). The empty text, blanks, control characters, non-ASCII bytes, a "%" not
// followed by two hexadecimal digits and characters outside the grammar's places are refused. Pure; never fails.
//   isURIReference("https://example.com/kernel.tar.zst");   // true
//   isURIReference("not a url");                             // false
#pragma once

#include <string_view>

namespace pallinor {

bool isURIReference(std::string_view text);

} // namespace pallinor
