// Json: the JSON value of the whole system (nlohmann's ordered_json, so objects keep the order their keys
// were written or read in), with the one parser and the one printer. Both are pure and thread-safe.
// Never read a Json with nlohmann's get<T>(): read it through JsonReader.h, which is strict.
//   Json document = parseJson(text);        // throws DecodingError(dataCorrupted) when text is not JSON or too deep
//   std::string line = dumpJson(document);  // compact, never throws
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pallinor {

using Json = nlohmann::ordered_json;

// Deeper nesting of arrays and objects than any document of ours needs: every value that comes from outside (replies,
// files, command output) is read under it, so that nothing later walks a value deep enough to exhaust the stack.
inline constexpr int jsonNestingLimit = 512;

// The whole text must be one JSON value (white space around it allowed, nothing else after it, not even after a NUL
// byte), nested at most jsonNestingLimit levels deep; strings must be valid UTF-8.
// The error says where the text went wrong (line and column), not what it held: documents may carry secrets.
Json parseJson(std::string_view text);

// Compact text, keys in the value's order; bytes in strings that are not UTF-8 become U+FFFD.
std::string dumpJson(const Json& value);

} // namespace pallinor
