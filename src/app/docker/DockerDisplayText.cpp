/*
 * Builds the texts that rows show for JSON, sizes and times. The JSON printer walks the value
 * recursively and appends to one string, leaving numbers, booleans and null to dumpJson. Sizes and
 * times are single conversions that share nothing with it.
 */
#include "app/docker/DockerDisplayText.h"

#include "app/base/Date.h"
#include "app/base/Iso8601.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace pallinor {
namespace {

void appendQuoted(std::string& out, const std::string& text) {
    // dumpJson adds the quotes and the needed escapes; the loop only puts a backslash before each
    // "/". JSON reads "\/" as "/", so the result still parses to the same text.
    std::string escaped = dumpJson(Json(text));
    for (const char character : escaped) {
        if (character == '/') {
            out.push_back('\\');
        }
        out.push_back(character);
    }
}

void appendPretty(std::string& out, const Json& value, int depth) {
    // Members stand one level deeper than the closing bracket: at depth 1 that is four blanks and
    // two. The opening bracket gets no indentation, as the caller has already written what
    // precedes it on the line.
    const std::string indent(static_cast<std::size_t>(depth + 1) * 2, ' ');
    const std::string closingIndent(static_cast<std::size_t>(depth) * 2, ' ');
    if (value.is_object()) {
        if (value.empty()) {
            out.append("{}");
            return;
        }
        std::vector<std::string> keys;
        for (const auto& item : value.items()) {
            keys.push_back(item.key());
        }
        // Sorted by bytes here, so the output doesn't depend on the order in which Json keeps its
        // members; uppercase names come before lowercase ones.
        std::sort(keys.begin(), keys.end());
        out.append("{\n");
        for (std::size_t index = 0; index < keys.size(); ++index) {
            out.append(indent);
            appendQuoted(out, keys[index]);
            out.append(" : ");
            appendPretty(out, value.at(keys[index]), depth + 1);
            out.append(index + 1 < keys.size() ? ",\n" : "\n");
        }
        out.append(closingIndent).append("}");
    } else if (value.is_array()) {
        if (value.empty()) {
            out.append("[]");
            return;
        }
        out.append("[\n");
        for (std::size_t index = 0; index < value.size(); ++index) {
            out.append(indent);
            appendPretty(out, value[index], depth + 1);
            out.append(index + 1 < value.size() ? ",\n" : "\n");
        }
        out.append(closingIndent).append("]");
    } else if (value.is_string()) {
        appendQuoted(out, value.get_ref<const std::string&>());
    } else {
        out.append(dumpJson(value));
    }
}

} // namespace

std::string prettySortedJson(const Json& value) {
    std::string out;
    appendPretty(out, value, 0);
    return out;
}

std::string byteCountText(std::int64_t bytes) {
    char text[64];
    const double value = static_cast<double>(bytes);
    // Negative counts also end here and are written in bytes.
    if (bytes < 1000) {
        std::snprintf(text, sizeof(text), "%lld bytes", static_cast<long long>(bytes));
    } else if (value < 999'500.0) {
        std::snprintf(text, sizeof(text), "%.0f KB", value / 1e3);
    } else if (value < 999'950'000.0) {
        std::snprintf(text, sizeof(text), "%.1f MB", value / 1e6);
    } else {
        std::snprintf(text, sizeof(text), "%.2f GB", value / 1e9);
    }
    return text;
}

std::string unixSecondsText(double unixSeconds) {
    // Rounds down before 1970 too: -0.5 becomes -1, which is 1969-12-31T23:59:59Z.
    return Date::fromUnixSeconds(std::floor(unixSeconds)).iso8601(Iso8601Fraction::none);
}

} // namespace pallinor
