/*
 * Picks the most telling text an error reply offers, falling back step by step from its JSON
 * message to its raw body and then to the bare status.
 */
#include "app/docker/DockerErrorMessage.h"

#include "app/base/Json.h"
#include "app/base/Utf8.h"

namespace pallinor {

std::string dockerErrorMessage(std::string_view body, int statusCode) {
    try {
        const Json document = parseJson(body);
        if (document.is_object()) {
            const auto message = document.find("message");
            // A "message" of another type falls through to the raw body; an empty one is returned
            // as it is.
            if (message != document.end() && message->is_string()) {
                return message->get_ref<const std::string&>();
            }
        }
    } catch (const std::exception&) {
        // Not JSON: the body's text is the message.
    }
    const bool isText = isValidUtf8(body);
    if (!isText || body.empty()) {
        return "HTTP " + std::to_string(statusCode);
    }
    return "HTTP " + std::to_string(statusCode) + ": " + std::string(body);
}

} // namespace pallinor
