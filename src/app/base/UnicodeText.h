// UnicodeText: counting, trimming and lower-casing UTF-8 text by the Unicode rules (on utf8proc), as a
// reader sees characters rather than as bytes. Pure and thread-safe; never fails: bytes that are not valid
// UTF-8 are first repaired as decodeUtf8Lossy does, so each ill-formed run counts and survives as one U+FFFD.
//   graphemeClusterCount("e\u0301");                 // 1
//   trimmingBlanks("\t name \u00A0");                // "name"
//   trimmedNonEmpty(std::string(" \n"));             // std::nullopt
//   lowercased("\u00C9T\u00C9");                     // "\u00E9t\u00E9"
//   canonicalForm("e\u0301");                        // "\u00E9"
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pallinor {

// Extended grapheme clusters: a letter with its combining marks, an emoji joined with ZWJ, a flag of two
// regional indicators and CR LF each count once.
std::size_t graphemeClusterCount(std::string_view text);

// Removes horizontal white space from both ends: the space separators (general category Zs) and tab.
// Line breaks stay.
std::string trimmingBlanks(std::string_view text);

// Removes every White_Space character from both ends: the space separators, tab, the line breaks
// \n \v \f \r, U+0085, U+2028 and U+2029.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

// An optional setting as it is used: trimmed as above; absent when it was absent or only white space.
std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& value);

// True for the characters of the White_Space property, the ones trimmingWhitespaceAndNewlines removes.
bool isWhitespaceOrNewline(char32_t point);

// The code points of the text, after repairing it as decodeUtf8Lossy does; and back to UTF-8.
std::u32string codePoints(std::string_view text);
void appendUtf8(std::string& text, char32_t point);

// Maps every code point to its simple lower-case mapping, so the text keeps its number of code points.
std::string lowercased(std::string_view text);

// Maps every code point to its simple upper-case mapping, as lowercased does the other way.
std::string uppercased(std::string_view text);

// True for the letters (general categories Lu, Ll, Lt, Lm and Lo).
bool isLetter(char32_t point);

// The canonical composition (NFC): canonically equivalent texts, such as "e" with a combining acute and the
// precomposed "\u00E9", come out as the same bytes, so they compare and sort as one.
std::string canonicalForm(std::string_view text);

} // namespace pallinor
