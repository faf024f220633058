#include "app/base/Json.h"

#include "app/base/DecodingError.h"
#include "app/base/Utf8.h"

#include <algorithm>
#include <optional>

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

// nlohmann's own DOM builder, stopped once arrays and objects nest past the limit. It builds the whole document,
// or, given an element handler, each element of a top-level array by itself (handing it over once it is complete),
// and nothing at all of a document whose top level is not an array (which is then only read to its end).
class NestingLimitedBuilder {
public:
    explicit NestingLimitedBuilder(Json& result)
        : builder_(std::in_place, result) {}
    explicit NestingLimitedBuilder(const std::function<void(Json&&)>& element)
        : element_(&element) {}

    bool tooDeep() const { return tooDeep_; }
    bool topIsArray() const { return topIsArray_; }

    bool null() {
        return scalar([](Builder& builder) { return builder.null(); });
    }
    bool boolean(bool value) {
        return scalar([value](Builder& builder) { return builder.boolean(value); });
    }
    bool number_integer(Json::number_integer_t value) {
        return scalar([value](Builder& builder) { return builder.number_integer(value); });
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        return scalar([value](Builder& builder) { return builder.number_unsigned(value); });
    }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return scalar([value, &text](Builder& builder) { return builder.number_float(value, text); });
    }
    bool string(Json::string_t& value) {
        return scalar([&value](Builder& builder) { return builder.string(value); });
    }
    bool binary(Json::binary_t& value) {
        return scalar([&value](Builder& builder) { return builder.binary(value); });
    }
    bool key(Json::string_t& value) { return !builder_ || builder_->key(value); }
    bool start_object(std::size_t count) {
        return open([count](Builder& builder) { return builder.start_object(count); });
    }
    bool end_object() {
        return close([](Builder& builder) { return builder.end_object(); });
    }
    bool start_array(std::size_t count) {
        if (element_ != nullptr && depth_ == 0) {
            topIsArray_ = true; // the list itself is not built, only its elements
            return enter();
        }
        return open([count](Builder& builder) { return builder.start_array(count); });
    }
    bool end_array() {
        return close([](Builder& builder) { return builder.end_array(); });
    }
    template<typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

private:
    using Builder = nlohmann::detail::json_sax_dom_parser<Json>;

    // A value directly inside the top-level list starts an element of its own.
    void beginValue() {
        if (element_ != nullptr && topIsArray_ && depth_ == 1) {
            current_ = Json();
            builder_.emplace(current_);
        }
    }
    // A value that ended directly inside the top-level list completes its element.
    void endValue() {
        if (element_ != nullptr && depth_ == 1 && builder_) {
            builder_.reset();
            (*element_)(std::move(current_));
        }
    }
    template<class Event>
    bool scalar(Event event) {
        beginValue();
        if (builder_ && !event(*builder_)) {
            return false;
        }
        endValue();
        return true;
    }
    template<class Event>
    bool open(Event event) {
        beginValue();
        return enter() && (!builder_ || event(*builder_));
    }
    template<class Event>
    bool close(Event event) {
        --depth_;
        if (builder_ && !event(*builder_)) {
            return false;
        }
        endValue();
        return true;
    }
    bool enter() {
        tooDeep_ = ++depth_ > jsonNestingLimit;
        return !tooDeep_;
    }

    const std::function<void(Json&&)>* element_ = nullptr;
    Json current_;
    std::optional<Builder> builder_;
    int depth_ = 0;
    bool tooDeep_ = false;
    bool topIsArray_ = false;
};

// Reads the whole text with the builder; the errors of parseJson.
void readJson(std::string_view text, NestingLimitedBuilder& builder) {
    rejectNulByte(text);
    try {
        Json::sax_parse(text, &builder);
    } catch (const Json::exception& error) { // parse_error, or out_of_range for a number like 1e400
        throw notJson(parseFailure(error));
    }
    if (builder.tooDeep()) {
        throw notJson("arrays and objects nest deeper than " + std::to_string(jsonNestingLimit) + " levels");
    }
}

} // namespace

Json parseJson(std::string_view text) {
    Json result;
    NestingLimitedBuilder builder(result);
    readJson(text, builder);
    return result;
}

bool parseJsonArrayElements(std::string_view text, const std::function<void(Json&&)>& element) {
    NestingLimitedBuilder builder(element);
    readJson(text, builder);
    return builder.topIsArray();
}

std::string dumpJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace pallinor
