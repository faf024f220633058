#include "app/base/Json.h"

#include "app/base/DecodingError.h"
#include "app/base/Utf8.h"

#include <algorithm>

namespace pallinor {
namespace {

DecodingError notJson(const std::string& why) {
    return DecodingError(DecodingError::Kind::dataCorrupted, "", "the text is not valid JSON: " + why);
}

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

// nlohmann's lexer takes a NUL byte for the end of the input, so "{}\0anything" would read as "{}". No JSON text
// holds a raw NUL (not even inside a string), so one anywhere is an error, placed as the parser places its own.
void rejectNulByte(std::string_view text) {
    const std::size_t offset = text.find('\0');
    if (offset == std::string_view::npos) {
        return;
    }
    const std::string_view before = text.substr(0, offset);
    const std::size_t lineStart = before.rfind('\n');
    const auto line = std::count(before.begin(), before.end(), '\n') + 1;
    const std::size_t column = lineStart == std::string_view::npos ? offset + 1 : offset - lineStart;
    throw notJson("parse error at line " + std::to_string(line) + ", column " + std::to_string(column) +
                  ": a NUL byte");
}

// nlohmann's own DOM builder, stopped once arrays and objects nest past the limit.
class NestingLimitedBuilder {
public:
    explicit NestingLimitedBuilder(Json& result)
        : builder_(result) {}

    bool tooDeep() const { return tooDeep_; }

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return builder_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return builder_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return builder_.number_float(value, text);
    }
    bool string(Json::string_t& value) { return builder_.string(value); }
    bool binary(Json::binary_t& value) { return builder_.binary(value); }
    bool key(Json::string_t& value) { return builder_.key(value); }
    bool start_object(std::size_t count) { return enter() && builder_.start_object(count); }
    bool end_object() {
        --depth_;
        return builder_.end_object();
    }
    bool start_array(std::size_t count) { return enter() && builder_.start_array(count); }
    bool end_array() {
        --depth_;
        return builder_.end_array();
    }
    template<typename Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        return builder_.parse_error(position, token, error); // throws the error
    }

private:
    bool enter() {
        tooDeep_ = ++depth_ > jsonNestingLimit;
        return !tooDeep_;
    }

    nlohmann::detail::json_sax_dom_parser<Json> builder_;
    int depth_ = 0;
    bool tooDeep_ = false;
};

} // namespace

Json parseJson(std::string_view text) {
    rejectNulByte(text);
    Json result;
    NestingLimitedBuilder builder(result);
    try {
        Json::sax_parse(text, &builder);
    } catch (const Json::exception& error) { // parse_error, or out_of_range for a number like 1e400
        throw notJson(parseFailure(error));
    }
    if (builder.tooDeep()) {
        throw notJson("arrays and objects nest deeper than " + std::to_string(jsonNestingLimit) + " levels");
    }
    return result;
}

std::string dumpJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace pallinor
