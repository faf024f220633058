// JsonText: the one printer of JSON for people to read (the raw JSON panels of both runtimes' rows and
// inspections), beside dumpJson, which prints compact text for machines. Options choose the indentation and
// whether object keys are sorted (by their UTF-8 bytes, at every depth). Pure and thread-safe; never throws:
// bytes in strings that are not UTF-8 become U+FFFD.
//   formatJsonText(parseJson(R"({"b":1,"a":[true]})"));   // "{\n  \"a\" : [\n    true\n  ],\n  \"b\" : 1\n}"
//   formatJsonText(value, {.sortedKeys = false, .indent = 4});
#pragma once

#include "app/base/Json.h"

#include <string>

namespace pallinor {

struct JsonTextOptions {
    bool sortedKeys = true;
    // Spaces per level; a negative value prints everything on one line.
    int indent = 2;
    // The text between a key and its value: " : " as the platform's pretty printer writes it, or ": ".
    bool spaceBeforeColon = true;
    // Writes each "/" inside a string as "\/", as the Docker rows' raw JSON shows it.
    bool escapeSlashes = false;
};

std::string formatJsonText(const Json& value, const JsonTextOptions& options = {});

} // namespace pallinor
