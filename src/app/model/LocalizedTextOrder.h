// LocalizedTextOrder: the two orders in which the screens sort names. Pure and thread-safe; never fails.
// There is no collation library in the core, so the locale's order is approached with Unicode data alone
// (utf8proc): texts compare first by their case-folded letters with accents set aside, then, as a
// tie-break, with accents (so "e" < "é" < "f" and "Résumé" sits beside "resume"). Letter case never
// orders: "apple" and "Apple" compare equal, so a stable sort keeps their given order. Beyond that it
// is code-point order, which puts blanks and punctuation before digits and digits before letters.
//   localizedCaseInsensitiveCompare("b", "A") > 0;          // true
//   localizedStandardCompare("file2", "File10") < 0;      // true: digit runs compare by value
#pragma once

#include <compare>
#include <string_view>

namespace pallinor {

// As a "localized case-insensitive" comparison.
std::weak_ordering localizedCaseInsensitiveCompare(std::string_view left, std::string_view right);

// As a file manager orders file names ("localized standard"): the case-insensitive order above, except that
// runs of ASCII digits compare by their numeric value, of any length ("a2" < "a10", "a02" beside "a2").
std::weak_ordering localizedStandardCompare(std::string_view left, std::string_view right);

} // namespace pallinor
