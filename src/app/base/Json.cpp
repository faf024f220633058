#include "app/base/Json.h"

#include "app/base/DecodingError.h"
#include "app/base/Utf8.h"

#include <algorithm>
#include <string>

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

// nlohmann's reader takes a NUL byte for the end of the input and accepts whatever follows it, so a file
// padded with NULs (a crash while writing) would read as valid. No JSON text holds a raw NUL.
void refuseNulBytes(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul == std::string_view::npos) {
        return;
    }
    const std::string_view before = text.substr(0, nul);
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
    const std::size_t column = nul - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    throw DecodingError(DecodingError::Kind::dataCorrupted, "",
                        "the text is not valid JSON: a NUL byte at line " + std::to_string(line) + ", column " +
                            std::to_string(column));
}

} // namespace

Json parseJson(std::string_view text) {
    refuseNulBytes(text);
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
