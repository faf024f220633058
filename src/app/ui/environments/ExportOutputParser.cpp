#include "app/ui/environments/ExportOutputParser.h"

#include "app/base/UnicodeText.h"

#include <array>
#include <string>

namespace pallinor {

namespace {

// The line ends a text service counts: U+000A to U+000D, U+0085, U+2028 and U+2029, as UTF-8. Each one ends a
// line on its own, so CR LF leaves an empty line between them.
constexpr std::array<std::string_view, 7> lineEnds{"\n", "\v", "\f", "\r", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};

std::size_t lineEndLength(std::string_view text, std::size_t at) {
    for (std::string_view end : lineEnds) {
        if (text.substr(at, end.size()) == end) {
            return end.size();
        }
    }
    return 0;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = lineEndLength(text, at)) {
            lines.push_back(text.substr(start, at - start));
            at += length;
            start = at;
        } else {
            ++at;
        }
    }
    lines.push_back(text.substr(start));
    return lines;
}

bool isQuotedBy(std::string_view value, char quote) {
    return !value.empty() && value.front() == quote && value.back() == quote;
}

// The prefixes match exactly: "export" followed by a tab is no prefix, so the word stays in the key.
std::string withoutKnownPrefix(const std::string& line) {
    for (std::string_view prefix : {std::string_view("declare -x "), std::string_view("export ")}) {
        if (line.starts_with(prefix)) {
            return trimmingBlanks(std::string_view(line).substr(prefix.size()));
        }
    }
    return line;
}

} // namespace

std::optional<EnvVarItemData> parseKeyValue(std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    std::string key = trimmingBlanks(line.substr(0, equals));
    if (key.empty()) {
        return std::nullopt;
    }
    std::string_view value = line.substr(equals + 1);
    if (isQuotedBy(value, '"') || isQuotedBy(value, '\'')) {
        // A lone quote is both ends at once and leaves nothing.
        value = value.size() == 1 ? std::string_view() : value.substr(1, value.size() - 2);
    }
    return EnvVarItemData{std::move(key), std::string(value), false};
}

std::vector<EnvVarItemData> parseExportOutput(std::string_view text) {
    std::vector<EnvVarItemData> variables;
    for (std::string_view rawLine : splitLines(text)) {
        const std::string line = trimmingBlanks(rawLine);
        if (line.empty() || line.starts_with('#')) {
            continue;
        }
        if (std::optional<EnvVarItemData> variable = parseKeyValue(withoutKnownPrefix(line))) {
            variables.push_back(std::move(*variable));
        }
    }
    return variables;
}

} // namespace pallinor
