// CaseMapping: ICU's default full case mappings, with no locale rules, so one character may become several
// ("\u00DF" upper-cases to "SS"). Pure and thread-safe; bytes that are not UTF-8 are repaired first.
//   uppercasedFull("stra\u00DFe");   // "STRASSE"
//   lowercasedFull("\u0130");        // "i\u0307"
#pragma once

#include <string>
#include <string_view>

namespace pallinor {

std::string uppercasedFull(std::string_view text);
std::string lowercasedFull(std::string_view text);

} // namespace pallinor
