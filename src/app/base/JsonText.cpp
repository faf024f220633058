#include "app/base/JsonText.h"

#include <algorithm>
#include <utility>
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

void appendNewline(std::string& text, const JsonTextOptions& options, std::size_t depth) {
    if (options.indent >= 0) {
        text += '\n';
        text.append(static_cast<std::size_t>(options.indent) * depth, ' ');
    }
}

// One array or object being written: its members in the order they are printed (keys are null for an array), and
// how many are written.
struct OpenJsonContainer {
    bool isObject = false;
    std::vector<std::pair<const std::string*, const Json*>> members;
    std::size_t written = 0;
};

OpenJsonContainer openContainer(const Json& value, const JsonTextOptions& options) {
    OpenJsonContainer container;
    container.isObject = value.is_object();
    container.members.reserve(value.size());
    if (container.isObject) {
        for (auto member = value.begin(); member != value.end(); ++member) {
            container.members.emplace_back(&member.key(), &member.value());
        }
        if (options.sortedKeys) {
            std::sort(container.members.begin(), container.members.end(),
                      [](const auto& left, const auto& right) { return *left.first < *right.first; });
        }
    } else {
        for (const Json& element : value) {
            container.members.emplace_back(nullptr, &element);
        }
    }
    return container;
}

} // namespace

// Values may nest far deeper than the stack allows a recursion to go, so the open containers are kept on a heap stack.
std::string formatJsonText(const Json& value, const JsonTextOptions& options) {
    std::string text;
    std::vector<OpenJsonContainer> open;
    const auto write = [&](const Json& item) {
        if (!item.is_structured()) {
            appendString(text, item, options);
        } else if (item.empty()) {
            text += item.is_object() ? "{}" : "[]";
        } else {
            text += item.is_object() ? '{' : '[';
            open.push_back(openContainer(item, options));
        }
    };
    write(value);
    while (!open.empty()) {
        OpenJsonContainer& container = open.back();
        const std::size_t depth = open.size();
        if (container.written == container.members.size()) {
            const char closing = container.isObject ? '}' : ']';
            open.pop_back();
            appendNewline(text, options, depth - 1);
            text += closing;
            continue;
        }
        const auto [key, member] = container.members[container.written++];
        text += container.written == 1 ? "" : ",";
        appendNewline(text, options, depth);
        if (key != nullptr) {
            appendString(text, Json(*key), options);
            text += options.spaceBeforeColon ? " : " : (options.indent >= 0 ? ": " : ":");
        }
        write(*member); // may grow `open`, so `container` is not used after it
    }
    return text;
}

} // namespace pallinor
