#include "app/docker/DockerBuildOutput.h"

#include "app/base/Json.h"
#include "app/base/UnicodeText.h"

namespace pallinor {
namespace {

std::optional<Json> parsedObject(const std::string& trimmed) {
    // Most lines are JSON objects; only those are parsed, so plain text costs no exception.
    if (trimmed.empty() || trimmed.front() != '{') {
        return std::nullopt;
    }
    try {
        Json value = parseJson(trimmed);
        if (value.is_object()) {
            return value;
        }
    } catch (const std::exception&) {
        // Plain text that starts with a brace.
    }
    return std::nullopt;
}

std::optional<std::string> nonEmptyText(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

std::string withLineFeed(std::string_view line) {
    std::string text(line);
    if (!text.ends_with('\n')) {
        text.push_back('\n');
    }
    return text;
}

} // namespace

std::optional<std::string> formatBuildOutputLine(std::string_view line) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(line);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    const std::optional<Json> object = parsedObject(trimmed);
    if (!object) {
        return withLineFeed(line);
    }
    if (auto stream = nonEmptyText(*object, "stream")) {
        return stream;
    }
    if (auto error = nonEmptyText(*object, "error")) {
        return "Error: " + *error + "\n";
    }
    if (auto status = nonEmptyText(*object, "status")) {
        std::string text;
        if (auto id = nonEmptyText(*object, "id")) {
            text.append(*id).append(": ");
        }
        text.append(*status);
        if (auto progress = nonEmptyText(*object, "progress")) {
            text.append(" ").append(*progress);
        }
        return text + "\n";
    }
    const auto aux = object->find("aux");
    if (aux != object->end() && aux->is_object()) {
        if (auto id = nonEmptyText(*aux, "ID")) {
            return "Built image ID: " + *id + "\n";
        }
    }
    return withLineFeed(line);
}

std::optional<std::string> buildErrorText(std::string_view line) {
    const std::optional<Json> object = parsedObject(trimmingWhitespaceAndNewlines(line));
    if (!object) {
        return std::nullopt;
    }
    return nonEmptyText(*object, "error");
}

} // namespace pallinor
