/*
 * Turns parsed JSON values into checked C++ values, or throws a DecodingError carrying the path of
 * the value at fault. The header's templates turn null away or map it to none, then call the
 * function in detail that suits the target type; that function switches on the type nlohmann
 * stored and tests the range. Paths grow on the way down: elements adds an index and find adds a
 * key, so a fault deep in a document names its full route.
 */
#include "app/base/JsonReader.h"

#include <cmath>

namespace pallinor {
namespace {

std::string_view foundText(const Json& json) {
    switch (json.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "a number";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::binary:
        return "binary data";
    case Json::value_t::discarded:
        break;
    }
    return "a discarded value";
}

// Gives texts such as "expected an array, found a string". Being noreturn, it may end a switch
// case or a function that returns a value.
[[noreturn]] void failType(const ValueReader& value, std::string_view expected) {
    std::string description = "expected ";
    description += expected;
    description += ", found ";
    description += foundText(value.json());
    value.fail(DecodingError::Kind::typeMismatch, std::move(description));
}

// trunc leaves infinity unchanged, so without the isfinite test an infinite value would count as
// whole.
bool isWhole(double number) {
    return std::isfinite(number) && std::trunc(number) == number;
}

// Call it only for a number that was already refused: it picks the message, it does not test the
// range.
[[noreturn]] void failNumber(const ValueReader& value, bool isSigned, int valueBits) {
    const std::string number = dumpJson(value.json());
    if (value.json().is_number_float() && !isWhole(value.json().get_ref<const Json::number_float_t&>())) {
        value.fail(DecodingError::Kind::dataCorrupted, "the number " + number + " is not a whole number");
    }
    // valueBits leaves out the sign bit, so 31 is reported as a signed 32-bit integer.
    const int width = isSigned ? valueBits + 1 : valueBits;
    value.fail(DecodingError::Kind::dataCorrupted, "the number " + number + " does not fit in " +
                                                       (isSigned ? "a signed " : "an unsigned ") +
                                                       std::to_string(width) + "-bit integer");
}

} // namespace

ValueReader::ValueReader(const Json& json, std::string path)
    : json_(&json)
    , path_(std::move(path)) {}

// The type check sits in ObjectReader's constructor, so a value of another type throws there.
ObjectReader ValueReader::object() const {
    return ObjectReader(*this);
}

// Elements are not checked here: a null or wrongly typed one fails only when it is read, under a
// path such as "rows[2]".
std::vector<ValueReader> ValueReader::elements() const {
    if (!json_->is_array()) {
        failType(*this, "an array");
    }
    std::vector<ValueReader> result;
    result.reserve(json_->size());
    for (std::size_t index = 0; index < json_->size(); ++index) {
        result.emplace_back((*json_)[index], path_ + "[" + std::to_string(index) + "]");
    }
    return result;
}

void ValueReader::fail(DecodingError::Kind kind, std::string description) const {
    throw DecodingError(kind, path_, std::move(description));
}

ObjectReader::ObjectReader(const Json& json, std::string path)
    : ObjectReader(ValueReader(json, std::move(path))) {}

ObjectReader::ObjectReader(const ValueReader& value)
    : value_(value) {
    if (!value.json().is_object()) {
        failType(value, "an object");
    }
}

bool ObjectReader::contains(std::string_view key) const {
    return json().find(key) != json().end();
}

// None means the key is absent; a null value still gives a reader. The four lookup forms in the
// header rest on this difference.
std::optional<ValueReader> ObjectReader::find(std::string_view key) const {
    const auto member = json().find(key);
    if (member == json().end()) {
        return std::nullopt;
    }
    return ValueReader(*member, detail::childPath(path(), key));
}

// Names the path of the absent key itself, where fail would name the object around it.
void ObjectReader::failMissing(std::string_view key) const {
    throw DecodingError(DecodingError::Kind::keyNotFound, detail::childPath(path(), key), "the key is missing");
}

namespace detail {

// The type test comes first because get_ref throws nlohmann's own type_error, not a DecodingError,
// on a mismatch.
bool readBool(const ValueReader& value) {
    if (!value.json().is_boolean()) {
        failType(value, "a boolean");
    }
    return value.json().get_ref<const Json::boolean_t&>();
}

// The reference points into the document and is valid only as long as that string is.
const std::string& readString(const ValueReader& value) {
    if (!value.json().is_string()) {
        failType(value, "a string");
    }
    return value.json().get_ref<const Json::string_t&>();
}

// The parser stores 5 as unsigned, -5 as signed and 5.0 as a float, so each form needs its own
// range test. With valueBits 7 the range is -128 to 127.
std::int64_t readSignedInteger(const ValueReader& value, int valueBits) {
    const Json& json = value.json();
    const std::int64_t max =
        valueBits >= 63 ? std::numeric_limits<std::int64_t>::max() : (std::int64_t{1} << valueBits) - 1;
    switch (json.type()) {
    case Json::value_t::number_integer:
        if (const auto number = json.get_ref<const Json::number_integer_t&>(); number >= -max - 1 && number <= max) {
            return number;
        }
        break;
    case Json::value_t::number_unsigned:
        // The limit is cast to unsigned, not the number to signed: 2^64 - 1 would turn into -1 and
        // pass.
        if (const auto number = json.get_ref<const Json::number_unsigned_t&>();
            number <= static_cast<std::uint64_t>(max)) {
            return static_cast<std::int64_t>(number);
        }
        break;
    case Json::value_t::number_float:
        // The bounds are powers of two, exact as doubles; the upper one is excluded.
        if (const double number = json.get_ref<const Json::number_float_t&>();
            isWhole(number) && number >= -std::ldexp(1.0, valueBits) && number < std::ldexp(1.0, valueBits)) {
            return static_cast<std::int64_t>(number);
        }
        break;
    default:
        failType(value, "an integer");
    }
    // Only numbers that failed their range or whole-number test get here.
    failNumber(value, true, valueBits);
}

std::uint64_t readUnsignedInteger(const ValueReader& value, int valueBits) {
    const Json& json = value.json();
    // Shifting a 64-bit value by 64 is undefined, so the full width takes its limit directly.
    const std::uint64_t max =
        valueBits >= 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << valueBits) - 1;
    switch (json.type()) {
    case Json::value_t::number_integer:
        // The sign is tested before the cast, which would turn -1 into 2^64 - 1.
        if (const auto number = json.get_ref<const Json::number_integer_t&>();
            number >= 0 && static_cast<std::uint64_t>(number) <= max) {
            return static_cast<std::uint64_t>(number);
        }
        break;
    case Json::value_t::number_unsigned:
        if (const auto number = json.get_ref<const Json::number_unsigned_t&>(); number <= max) {
            return number;
        }
        break;
    case Json::value_t::number_float:
        if (const double number = json.get_ref<const Json::number_float_t&>();
            isWhole(number) && number >= 0 && number < std::ldexp(1.0, valueBits)) {
            return static_cast<std::uint64_t>(number);
        }
        break;
    default:
        failType(value, "an integer");
    }
    failNumber(value, false, valueBits);
}

// Integers beyond 2^53 may be rounded: 9007199254740993 reads as 9007199254740992.
double readNumber(const ValueReader& value) {
    const Json& json = value.json();
    switch (json.type()) {
    case Json::value_t::number_integer:
        return static_cast<double>(json.get_ref<const Json::number_integer_t&>());
    case Json::value_t::number_unsigned:
        return static_cast<double>(json.get_ref<const Json::number_unsigned_t&>());
    case Json::value_t::number_float:
        return json.get_ref<const Json::number_float_t&>();
    default:
        failType(value, "a number");
    }
}

// An empty path is the document's root and gets no dot: "name" at the root, "rows[0].name" further
// down.
std::string childPath(const std::string& path, std::string_view key) {
    std::string result;
    result.reserve(path.size() + key.size() + 1);
    result += path;
    if (!path.empty()) {
        result += '.';
    }
    result += key;
    return result;
}

} // namespace detail
} // namespace pallinor
