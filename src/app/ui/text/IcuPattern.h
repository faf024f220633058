// IcuPattern: rewrites a pattern written in ICU's syntax into RE2's, so TextPattern reads it as ICU would.
// ICU's \d \w \s and their negations are Unicode classes where RE2's are ASCII only, and RE2 spells a named
// group (?P<name>. Everything else passes unchanged, escaped backslashes included. Pure and thread-safe.
//   re2PatternFromICU("^\\d+$");         // "^\\p{Nd}+$"
//   re2PatternFromICU("(?<port>\\d+)");  // "(?P<port>\\p{Nd}+)"
//   static const TextPattern size(re2PatternFromICU("^\\d+([KMGTP](I?B)?)?$"));
#pragma once

#include <string>
#include <string_view>

namespace pallinor {

// Inside a bracketed set \d, \D, \w and \s become the class contents; \W and \S stay as written there,
// since RE2 cannot subtract a set inside a set.
std::string re2PatternFromICU(std::string_view icuPattern);

} // namespace pallinor
