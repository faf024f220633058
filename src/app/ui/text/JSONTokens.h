// JSONTokens: the colouring scan of a text that looks like JSON. Nothing is parsed: one pass from left to
// right finds quoted strings (a key when a colon follows, escapes not recognised), true, false, null and
// numbers (a minus sign, then number characters and periods), so any text may be coloured. Pure and
// thread-safe; offsets are bytes of the UTF-8 text.
//   looksLikeJSON(" {\"a\": 1}\n");     // true
//   jsonTokens("{\"a\": 1}");           // key [1, 4), number [6, 7)
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace pallinor {

enum class JSONTokenKind { key, string, boolean, null, number };

struct JSONToken {
    std::size_t begin;
    std::size_t end;
    JSONTokenKind kind;
    bool operator==(const JSONToken&) const = default;
};

// Trimmed of white space and line breaks, the text begins with "{" and ends with "}", or with "[" and "]".
bool looksLikeJSON(std::string_view text);

std::vector<JSONToken> jsonTokens(std::string_view text);

} // namespace pallinor
