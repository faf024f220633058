// JsonWriter: the way from records to Json. writeJson turns a value into Json; ObjectWriter builds an
// object whose keys keep the order they are set in and leaves absent optionals out; encodeJson gives the
// compact text. Writable: bool, strings, integers, float and double, Json, std::vector<T>,
// std::map<std::string, T>, std::optional<T> (none is null), records with `Json toJSON() const`, and types
// with an ADL `Json toJSON(E)` beside them (enumerations). Pure; never throws on its own.
//   Json Filesystem::toJSON() const {
//       return ObjectWriter().set("type", type).set("source", source).setOptional("label", label).take();
//   }
#pragma once

#include "app/base/Json.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace pallinor {

template<class T>
Json writeJson(const T& value);

class ObjectWriter {
public:
    // Setting a key again replaces its value in place.
    template<class T>
    ObjectWriter& set(std::string_view key, const T& value) {
        static_assert(
            !requires(const T& optional) { optional.has_value(); },
            "use setOptional, which leaves an absent value out instead of writing null");
        object_[std::string(key)] = writeJson(value);
        return *this;
    }

    template<class T>
    ObjectWriter& setOptional(std::string_view key, const std::optional<T>& value) {
        if (value) {
            set(key, *value);
        }
        return *this;
    }

    // The object built so far; the writer is left empty.
    Json take() { return std::exchange(object_, Json::object()); }

private:
    Json object_ = Json::object();
};

template<class T>
Json writeJson(const T& value) {
    if constexpr (std::is_same_v<T, Json>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return Json(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return Json(std::string(std::string_view(value)));
    } else if constexpr (std::is_arithmetic_v<T>) {
        return Json(value);
    } else if constexpr (requires {
                             value.has_value();
                             *value;
                         }) {
        return value ? writeJson(*value) : Json(nullptr);
    } else if constexpr (requires { value.toJSON(); }) {
        return value.toJSON();
    } else if constexpr (requires { toJSON(value); }) {
        return toJSON(value);
    } else if constexpr (requires { typename T::mapped_type; }) {
        Json object = Json::object();
        for (const auto& [key, member] : value) {
            object[std::string(key)] = writeJson(member);
        }
        return object;
    } else if constexpr (requires {
                             typename T::value_type;
                             value.begin();
                         }) {
        Json array = Json::array();
        for (const auto& element : value) {
            array.push_back(writeJson(element));
        }
        return array;
    } else {
        static_assert(!sizeof(T), "no JSON writing for this type: give it Json toJSON() const");
    }
}

template<class T>
std::string encodeJson(const T& value) {
    return dumpJson(writeJson(value));
}

} // namespace pallinor
