#include "app/base/JsonText.h"

#include <algorithm>
#include <vector>

namespace pallinor {

namespace {

void appendString(std::string& text, const Json& value, const JsonTextOptions& options) {
    const std::string dumped = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (!options.escapeSlashes || !value.is_string()) {
        text += dumped;
        return;
    }
    // dump never escapes "/" itself, so every "/" in its output is a literal slash.
    for (const char c : dumped) {
        if (c == '/') {
            text += '\\';
        }
        text += c;
    }
}

void appendNewline(std::string& text, const JsonTextOptions& options, int depth) {
    if (options.indent >= 0) {
        text += '\n';
        text.append(static_cast<std::size_t>(options.indent) * static_cast<std::size_t>(depth), ' ');
    }
}

void append(std::string& text, const Json& value, const JsonTextOptions& options, int depth) {
    if (value.is_object()) {
        if (value.empty()) {
            text += "{}";
            return;
        }
        std::vector<const std::string*> keys;
        for (const auto& [key, member] : value.items()) {
            keys.push_back(&key);
        }
        if (options.sortedKeys) {
            std::sort(keys.begin(), keys.end(),
                      [](const std::string* left, const std::string* right) { return *left < *right; });
        }
        text += '{';
        for (std::size_t i = 0; i < keys.size(); ++i) {
            text += i == 0 ? "" : ",";
            appendNewline(text, options, depth + 1);
            appendString(text, Json(*keys[i]), options);
            text += options.spaceBeforeColon ? " : " : (options.indent >= 0 ? ": " : ":");
            append(text, value.at(*keys[i]), options, depth + 1);
        }
        appendNewline(text, options, depth);
        text += '}';
    } else if (value.is_array()) {
        if (value.empty()) {
            text += "[]";
            return;
        }
        text += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            text += i == 0 ? "" : ",";
            appendNewline(text, options, depth + 1);
            append(text, value[i], options, depth + 1);
        }
        appendNewline(text, options, depth);
        text += ']';
    } else {
        appendString(text, value, options);
    }
}

} // namespace

std::string formatJsonText(const Json& value, const JsonTextOptions& options) {
    std::string text;
    append(text, value, options, 0);
    return text;
}

} // namespace pallinor
