#include "app/base/Json.h"

#include "app/base/DecodingError.h"
#include "app/base/Utf8.h"

namespace pallinor {
namespace {

// nlohmann's text is "[json.exception.parse_error.101] parse error at line 1, column 5: <what>; last read: '<text>'".
// Keep where and what, drop the echo of the input.
std::string parseFailure(const Json::exception& error) {
    std::string_view text = error.what();
    if (const auto start = text.find("] "); start != std::string_view::npos) {
        text.remove_prefix(start + 2);
    }
    if (const auto echo = text.find("; last read:"); echo != std::string_view::npos) {
        text = text.substr(0, echo);
    }
    return decodeUtf8Lossy(text);
}

} // namespace

Json parseJson(std::string_view text) {
    try {
        return Json::parse(text);
    } catch (const Json::exception& error) { // parse_error, or out_of_range for a number like 1e400
        throw DecodingError(DecodingError::Kind::dataCorrupted, "",
                            "the text is not valid JSON: " + parseFailure(error));
    }
}

std::string dumpJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace pallinor
