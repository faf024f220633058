// JsonReader: the strict way from Json to records. A ValueReader is one value with its coding path; an
// ObjectReader is one object, read key by key. Nothing is converted: a boolean is never a number, a number
// never a string, 1.5 never an integer, -1 never unsigned. Every fault throws DecodingError naming the path.
// Readers point into the Json they were made from: keep the document alive while they are in use.
// Readable types: bool, std::string, every integer type (whole numbers in range, so 2.0 and 1e3 are fine),
// float and double, Json (any value), std::vector<T>, std::map<std::string, T>, std::optional<T> (null gives
// none), ValueReader, ObjectReader, records with `static R fromJSON(const ObjectReader&)` (or taking a
// ValueReader, for records that are not objects), and types with an ADL `void fromJSON(const ValueReader&, E&)`
// beside them (enumerations).
//   const Json document = parseJson(text);   // or, for a whole record: decodeJson<Filesystem>(text)
//   const ObjectReader reader(document);
//   std::string source = reader.required<std::string>("source");
//   std::optional<std::uint16_t> count = reader.optional<std::uint16_t>("count");
#pragma once

#include "app/base/DecodingError.h"
#include "app/base/Json.h"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace pallinor {

class ObjectReader;

class ValueReader {
public:
    explicit ValueReader(const Json& json, std::string path = {});
    ValueReader(Json&&, std::string = {}) = delete; // it would point into a temporary

    const Json& json() const { return *json_; }
    const std::string& path() const { return path_; }
    bool isNull() const { return json_->is_null(); }

    template<class T>
    T read() const;

    // object() fails with typeMismatch unless the value is an object; elements() unless it is an array,
    // whose elements it gives with the paths "path[0]", "path[1]", ...
    ObjectReader object() const;
    std::vector<ValueReader> elements() const;

    // For faults a record finds in a value of the right JSON type (an unknown state text, a refused name).
    [[noreturn]] void fail(DecodingError::Kind kind, std::string description) const;

private:
    const Json* json_;
    std::string path_;
};

class ObjectReader {
public:
    // Fails with typeMismatch unless the value is an object.
    explicit ObjectReader(const Json& json, std::string path = {});
    ObjectReader(Json&&, std::string = {}) = delete; // it would point into a temporary
    // Implicit, so a record's fromJSON(const ObjectReader&) accepts any value and checks it is an object.
    ObjectReader(const ValueReader& value);

    const Json& json() const { return value_.json(); }
    const std::string& path() const { return value_.path(); }
    // True when the key is present, also when its value is null.
    bool contains(std::string_view key) const;

    //                           key missing     value null
    // required<T>               keyNotFound     valueNotFound
    // optional<T>               none            none
    // requiredNullable<T>       keyNotFound     none
    // optionalNotNull<T>        none            valueNotFound
    // A value of the wrong type fails in every form.
    template<class T>
    T required(std::string_view key) const;
    template<class T>
    std::optional<T> optional(std::string_view key) const;
    template<class T>
    std::optional<T> requiredNullable(std::string_view key) const;
    template<class T>
    std::optional<T> optionalNotNull(std::string_view key) const;

    // Older layouts: the legacy key is read only when the current key is missing or null. A current key
    // of the wrong type fails at once; with neither key, requiredOrLegacy fails naming the legacy key.
    template<class T>
    T requiredOrLegacy(std::string_view key, std::string_view legacyKey) const;
    template<class T>
    std::optional<T> optionalOrLegacy(std::string_view key, std::string_view legacyKey) const;

    ObjectReader object(std::string_view key) const { return required<ObjectReader>(key); }

    [[noreturn]] void fail(DecodingError::Kind kind, std::string description) const {
        value_.fail(kind, std::move(description));
    }

private:
    std::optional<ValueReader> find(std::string_view key) const;
    [[noreturn]] void failMissing(std::string_view key) const;

    ValueReader value_;
};

// A whole document: readJson<T>(json) reads an already parsed value, decodeJson<T>(text) parses first.
template<class T>
T readJson(const Json& json) {
    return ValueReader(json).read<T>();
}

template<class T>
T decodeJson(std::string_view text) {
    static_assert(!std::is_same_v<T, ValueReader> && !std::is_same_v<T, ObjectReader>,
                  "a reader would point into the parsed text's temporary Json");
    return readJson<T>(parseJson(text));
}

namespace detail {

template<class T>
inline constexpr bool isOptional = false;
template<class T>
inline constexpr bool isOptional<std::optional<T>> = true;
template<class T>
inline constexpr bool isVector = false;
template<class T, class A>
inline constexpr bool isVector<std::vector<T, A>> = true;
template<class T>
inline constexpr bool isStringMap = false;
template<class T, class C, class A>
inline constexpr bool isStringMap<std::map<std::string, T, C, A>> = true;
template<class T>
inline constexpr bool dependentFalse = false;

bool readBool(const ValueReader& value);
const std::string& readString(const ValueReader& value);
// valueBits is std::numeric_limits<T>::digits: 31 for std::int32_t, 64 for std::uint64_t.
std::int64_t readSignedInteger(const ValueReader& value, int valueBits);
std::uint64_t readUnsignedInteger(const ValueReader& value, int valueBits);
double readNumber(const ValueReader& value);
std::string childPath(const std::string& path, std::string_view key);

template<class T>
constexpr std::string_view expectedText() {
    if constexpr (std::is_same_v<T, bool>) {
        return "a boolean";
    } else if constexpr (std::is_same_v<T, std::string>) {
        return "a string";
    } else if constexpr (std::is_integral_v<T>) {
        return "an integer";
    } else if constexpr (std::is_floating_point_v<T>) {
        return "a number";
    } else if constexpr (isVector<T>) {
        return "an array";
    } else if constexpr (isStringMap<T> || std::is_same_v<T, ObjectReader>) {
        return "an object";
    } else {
        return "a value";
    }
}

} // namespace detail

template<class T>
T ValueReader::read() const {
    if constexpr (detail::isOptional<T>) {
        if (isNull()) {
            return std::nullopt;
        }
        return read<typename T::value_type>();
    } else {
        if (isNull()) {
            fail(DecodingError::Kind::valueNotFound,
                 "expected " + std::string(detail::expectedText<T>()) + ", found null");
        }
        if constexpr (std::is_same_v<T, Json>) {
            return *json_;
        } else if constexpr (std::is_same_v<T, ValueReader>) {
            return *this;
        } else if constexpr (std::is_same_v<T, ObjectReader>) {
            return ObjectReader(*this);
        } else if constexpr (std::is_same_v<T, bool>) {
            return detail::readBool(*this);
        } else if constexpr (std::is_same_v<T, std::string>) {
            return detail::readString(*this);
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
            return static_cast<T>(detail::readSignedInteger(*this, std::numeric_limits<T>::digits));
        } else if constexpr (std::is_integral_v<T>) {
            return static_cast<T>(detail::readUnsignedInteger(*this, std::numeric_limits<T>::digits));
        } else if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(detail::readNumber(*this));
        } else if constexpr (detail::isVector<T>) {
            T result;
            for (const ValueReader& element : elements()) {
                result.push_back(element.read<typename T::value_type>());
            }
            return result;
        } else if constexpr (detail::isStringMap<T>) {
            const ObjectReader members = object();
            T result;
            for (const auto& [key, member] : members.json().items()) {
                result.emplace(key, ValueReader(member, detail::childPath(path_, key)).read<typename T::mapped_type>());
            }
            return result;
        } else if constexpr (requires { T::fromJSON(std::declval<const ValueReader&>()); }) {
            return T::fromJSON(*this);
        } else if constexpr (requires(T & out) { fromJSON(std::declval<const ValueReader&>(), out); }) {
            T out{};
            fromJSON(*this, out);
            return out;
        } else {
            static_assert(detail::dependentFalse<T>,
                          "no JSON reading for this type: give it static fromJSON(const ObjectReader&)");
        }
    }
}

template<class T>
T ObjectReader::required(std::string_view key) const {
    const std::optional<ValueReader> value = find(key);
    if (!value) {
        failMissing(key);
    }
    return value->template read<T>();
}

template<class T>
std::optional<T> ObjectReader::optional(std::string_view key) const {
    const std::optional<ValueReader> value = find(key);
    if (!value || value->isNull()) {
        return std::nullopt;
    }
    return value->template read<T>();
}

template<class T>
std::optional<T> ObjectReader::requiredNullable(std::string_view key) const {
    const std::optional<ValueReader> value = find(key);
    if (!value) {
        failMissing(key);
    }
    return value->template read<std::optional<T>>();
}

template<class T>
std::optional<T> ObjectReader::optionalNotNull(std::string_view key) const {
    const std::optional<ValueReader> value = find(key);
    if (!value) {
        return std::nullopt;
    }
    return value->template read<T>();
}

template<class T>
T ObjectReader::requiredOrLegacy(std::string_view key, std::string_view legacyKey) const {
    if (std::optional<T> current = optional<T>(key)) {
        return std::move(*current);
    }
    return required<T>(legacyKey);
}

template<class T>
std::optional<T> ObjectReader::optionalOrLegacy(std::string_view key, std::string_view legacyKey) const {
    if (std::optional<T> current = optional<T>(key)) {
        return current;
    }
    return optional<T>(legacyKey);
}

} // namespace pallinor
