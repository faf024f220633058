// Json: the JSON value of the whole system (nlohmann's ordered_json, so objects keep the order their keys
// were written or read in), with the one parser and the one printer. Both are pure and thread-safe.
// Never read a Json with nlohmann's get<T>(): read it through JsonReader.h, which is strict.
//   Json document = parseJson(text);        // throws DecodingError(dataCorrupted) when text is not JSON or too deep
//   parseJsonArrayElements(text, [&](Json&& element) { rows.push_back(rowOf(element)); });
//   std::string line = dumpJson(document);  // compact, never throws
#pragma once

#include <functional>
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

// parseJson of a text whose top level should be an array, one element at a time: each element is built by itself,
// handed to `element` and dropped, so that a long list never stands as one tree beside its text. False, with
// nothing handed over, for JSON whose top level is not an array. Throws as parseJson does, possibly after some
// elements were handed over.
bool parseJsonArrayElements(std::string_view text, const std::function<void(Json&&)>& element);

// Compact text, keys in the value's order; bytes in strings that are not UTF-8 become U+FFFD.
std::string dumpJson(const Json& value);

} // namespace pallinor
