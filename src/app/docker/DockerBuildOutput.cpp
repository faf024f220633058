/*
 * Tries a line of engine output as a JSON object and builds display text from the first known key
 * that holds non-empty text. Both public functions share the trimming and parsing, so they agree
 * on which lines are objects. Other text passes through formatBuildOutputLine and gives
 * buildErrorText nothing. No state is kept between lines.
 */
#include "app/docker/DockerBuildOutput.h"

#include "app/base/Json.h"
#include "app/base/UnicodeText.h"

namespace pallinor {
namespace {

// Bytes from 0x80 up fail as well, so a line that starts or ends with a non-ASCII character,
// possibly a Unicode space, gets the full trim.
bool isAsciiGraphic(char character) {
    const auto byte = static_cast<unsigned char>(character);
    return byte > 0x20 && byte < 0x7F;
}

// Most lines start and end with a visible ASCII character; only the others need the Unicode trim.
std::string trimmed(std::string_view line) {
    if (!line.empty() && isAsciiGraphic(line.front()) && isAsciiGraphic(line.back())) {
        return std::string(line);
    }
    return trimmingWhitespaceAndNewlines(line);
}

// Expects text that is already trimmed, because only the first character decides whether parsing
// is tried.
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

// A missing key, a value of another type and an empty string all count as absent, so the caller
// moves on to its next key.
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

// The order of the tests is the precedence: {"stream":"","status":"Pulling"} skips the empty
// stream and gives "Pulling\n".
std::optional<std::string> formatBuildOutputLine(std::string_view line) {
    const std::string content = trimmed(line);
    if (content.empty()) {
        return std::nullopt;
    }
    const std::optional<Json> object = parsedObject(content);
    if (!object) {
        return withLineFeed(line);
    }
    // Returned without an added line feed, since the text carries its own and may be only part of
    // a line.
    if (auto stream = nonEmptyText(*object, "stream")) {
        return stream;
    }
    if (auto error = nonEmptyText(*object, "error")) {
        return "Error: " + *error + "\n";
    }
    // For example, id "a1", status "Downloading" and progress "5MB" give "a1: Downloading 5MB\n";
    // a missing id or progress takes its separator with it.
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
    // An object with no known key is shown as the raw line, untrimmed.
    return withLineFeed(line);
}

std::optional<std::string> buildErrorText(std::string_view line) {
    const std::optional<Json> object = parsedObject(trimmed(line));
    if (!object) {
        return std::nullopt;
    }
    return nonEmptyText(*object, "error");
}

} // namespace pallinor
