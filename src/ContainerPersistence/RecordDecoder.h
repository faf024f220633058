// RecordDecoder: the one interface records read themselves through, whatever the source (JSON through the strict
// readers, or a snapshot of the TOML configuration). A record has `static R decode(const Decoder&)`; it asks the
// decoder for a keyed container of its fields, an unkeyed container for an array or a single value, and reads each
// value by type. Scalars are the kinds below, each named as in messages; lists are std::vector; other types read
// themselves or go through a decoding strategy registered for them. Maps (std::map) are refused by sources that
// cannot express dynamic keys. Every fault throws pallinor::DecodingError; a key-not-found error's path includes
// the missing key. Containers are used on one thread; the sources they read do not change.
//   static BuildConfig decode(const Decoder& decoder) {
//       const auto fields = decoder.container();
//       return BuildConfig(fields->decodeIfPresent<bool>("rosetta").value_or(true), ...);
//   }
#pragma once

#include "app/base/DecodingError.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

namespace ContainerPersistence {

enum class ScalarKind {
    Int8,
    Int16,
    Int32,
    Int64,
    UInt8,
    UInt16,
    UInt32,
    UInt64,
    Int,
    UInt,
    Float,
    Double,
    Bool,
    String
};

template<class T>
struct ScalarTrait {
    static constexpr bool isScalar = false;
};

#define PALLINOR_SCALAR_TRAIT(Type, Kind)                                                                              \
    template<>                                                                                                         \
    struct ScalarTrait<Type> {                                                                                         \
        static constexpr bool isScalar = true;                                                                         \
        static constexpr ScalarKind kind = ScalarKind::Kind;                                                           \
    };
PALLINOR_SCALAR_TRAIT(std::int8_t, Int8)
PALLINOR_SCALAR_TRAIT(std::int16_t, Int16)
PALLINOR_SCALAR_TRAIT(std::int32_t, Int32)
PALLINOR_SCALAR_TRAIT(std::int64_t, Int)
PALLINOR_SCALAR_TRAIT(std::uint8_t, UInt8)
PALLINOR_SCALAR_TRAIT(std::uint16_t, UInt16)
PALLINOR_SCALAR_TRAIT(std::uint32_t, UInt32)
PALLINOR_SCALAR_TRAIT(std::uint64_t, UInt)
PALLINOR_SCALAR_TRAIT(float, Float)
PALLINOR_SCALAR_TRAIT(double, Double)
PALLINOR_SCALAR_TRAIT(bool, Bool)
PALLINOR_SCALAR_TRAIT(std::string, String)
#undef PALLINOR_SCALAR_TRAIT

// The kind's name as messages write it: "Int8" ... "UInt64", "Int", "UInt", "Float", "Double", "Bool", "String".
const char* scalarKindName(ScalarKind kind);
bool isSignedInteger(ScalarKind kind);
bool isUnsignedInteger(ScalarKind kind);

// A scalar as a source hands it over, already checked against the kind asked for.
using ScalarValue = std::variant<std::int64_t, std::uint64_t, double, bool, std::string>;

// Map types carry this mark: sources of fixed keys refuse them.
template<class T>
struct IsMapType : std::false_type {};
template<class K, class V, class C, class A>
struct IsMapType<std::map<K, V, C, A>> : std::true_type {};

template<class T>
struct IsList : std::false_type {};
template<class E, class A>
struct IsList<std::vector<E, A>> : std::true_type {};

// The type's name in messages: the scalar names, "Array<E>", "Dictionary<K, V>", a record's `codingName`.
std::string demangledTypeName(const std::type_info& type);
template<class T>
std::string codingTypeName() {
    if constexpr (ScalarTrait<T>::isScalar) {
        return scalarKindName(ScalarTrait<T>::kind);
    } else if constexpr (IsList<T>::value) {
        return "Array<" + codingTypeName<typename T::value_type>() + ">";
    } else if constexpr (IsMapType<T>::value) {
        return "Dictionary<" + codingTypeName<typename T::key_type>() + ", " +
               codingTypeName<typename T::mapped_type>() + ">";
    } else if constexpr (requires { T::codingName; }) {
        return std::string(T::codingName);
    } else {
        return demangledTypeName(typeid(T));
    }
}

using CodingPath = std::vector<std::string>;
// The components joined by "."; an index component ("[2]") follows without one.
std::string pathText(const CodingPath& path);

class Decoder;

// Per-type decoding, by the type's identity; a later strategy for a type replaces an earlier one.
class DecodingStrategies {
public:
    using Decode = std::function<std::any(const Decoder&)>;

    void add(std::type_index type, Decode decode);
    const Decode* find(std::type_index type) const;

private:
    std::map<std::type_index, Decode> strategies_;
};

class KeyedContainer;
class UnkeyedContainer;
class SingleValueContainer;

class Decoder {
public:
    virtual ~Decoder() = default;
    virtual const CodingPath& codingPath() const = 0;
    virtual const DecodingStrategies& strategies() const = 0;
    virtual std::unique_ptr<KeyedContainer> container() const = 0;
    virtual std::unique_ptr<UnkeyedContainer> unkeyedContainer() const = 0;
    virtual std::unique_ptr<SingleValueContainer> singleValueContainer() const = 0;
};

template<class T>
T decodeValue(const Decoder& decoder);

[[noreturn]] void failMapType(const CodingPath& path, const std::string& typeName);
// The value of a strategy, or a type mismatch when it is not a T.
template<class T>
T strategyResult(const std::any& value, const CodingPath& path) {
    if (const T* result = std::any_cast<T>(&value)) {
        return *result;
    }
    throw pallinor::DecodingError(pallinor::DecodingError::Kind::typeMismatch, pathText(path),
                                  "Strategy returned value of unexpected type for " + codingTypeName<T>() + ".");
}

// A non-scalar type read at the decoder's path: its strategy when one is registered, else its own decode.
template<class T>
T decodeNonScalar(const Decoder& decoder) {
    if constexpr (IsMapType<T>::value) {
        failMapType(decoder.codingPath(), codingTypeName<T>());
    } else {
        if (const DecodingStrategies::Decode* strategy = decoder.strategies().find(typeid(T))) {
            return strategyResult<T>((*strategy)(decoder), decoder.codingPath());
        }
        return decodeValue<T>(decoder);
    }
}

template<class T>
T scalarAs(const ScalarValue& value) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool>) {
        return std::get<T>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(std::get<double>(value));
    } else if constexpr (std::is_signed_v<T>) {
        return static_cast<T>(std::get<std::int64_t>(value));
    } else {
        return static_cast<T>(std::get<std::uint64_t>(value));
    }
}

class KeyedContainer {
public:
    virtual ~KeyedContainer() = default;
    virtual const CodingPath& codingPath() const = 0;
    virtual ScalarValue decodeScalar(ScalarKind kind, const std::string& key) const = 0;
    virtual std::optional<ScalarValue> decodeScalarIfPresent(ScalarKind kind, const std::string& key) const = 0;
    // The decoder of the value under the key; it never fails itself.
    virtual std::unique_ptr<Decoder> decoderFor(const std::string& key) const = 0;

    template<class T>
    T decode(const std::string& key) const {
        if constexpr (ScalarTrait<T>::isScalar) {
            return scalarAs<T>(decodeScalar(ScalarTrait<T>::kind, key));
        } else {
            return decodeNonScalar<T>(*decoderFor(key));
        }
    }

    // Nothing for a value that is not there; a record or list that is missing as a whole gives nothing too.
    template<class T>
    std::optional<T> decodeIfPresent(const std::string& key) const {
        if constexpr (ScalarTrait<T>::isScalar) {
            const std::optional<ScalarValue> value = decodeScalarIfPresent(ScalarTrait<T>::kind, key);
            return value ? std::optional<T>(scalarAs<T>(*value)) : std::nullopt;
        } else {
            const std::unique_ptr<Decoder> child = decoderFor(key);
            try {
                return decodeNonScalar<T>(*child);
            } catch (const pallinor::DecodingError& error) {
                if (isAbsence(error, child->codingPath())) {
                    return std::nullopt;
                }
                throw;
            }
        }
    }

private:
    static bool isAbsence(const pallinor::DecodingError& error, const CodingPath& childPath);
};

class UnkeyedContainer {
public:
    virtual ~UnkeyedContainer() = default;
    virtual const CodingPath& codingPath() const = 0;
    // Nothing while the source cannot tell yet.
    virtual std::optional<std::size_t> count() const = 0;
    virtual bool isAtEnd() const = 0;
    virtual std::size_t currentIndex() const = 0;
    virtual ScalarValue decodeScalar(ScalarKind kind) = 0;
    // The decoder of the next element, for element types that are not scalars.
    virtual std::unique_ptr<Decoder> nextElementDecoder(const std::string& typeName) = 0;

    template<class T>
    T decode() {
        if constexpr (ScalarTrait<T>::isScalar) {
            return scalarAs<T>(decodeScalar(ScalarTrait<T>::kind));
        } else {
            return decodeNonScalar<T>(*nextElementDecoder(codingTypeName<T>()));
        }
    }

    template<class T>
    std::optional<T> decodeIfPresent() {
        return isAtEnd() ? std::nullopt : std::optional<T>(decode<T>());
    }
};

class SingleValueContainer {
public:
    virtual ~SingleValueContainer() = default;
    virtual const CodingPath& codingPath() const = 0;
    virtual bool decodeNil() const = 0;
    virtual ScalarValue decodeScalar(ScalarKind kind) const = 0;

    template<class T>
    T decode() const {
        return scalarAs<T>(decodeScalar(ScalarTrait<T>::kind));
    }
};

// Lists read element by element until the container says it is at its end; records read themselves.
template<class T>
T decodeValue(const Decoder& decoder) {
    if constexpr (ScalarTrait<T>::isScalar) {
        return decoder.singleValueContainer()->template decode<T>();
    } else if constexpr (IsList<T>::value) {
        const std::unique_ptr<UnkeyedContainer> elements = decoder.unkeyedContainer();
        T list;
        while (!elements->isAtEnd()) {
            list.push_back(elements->template decode<typename T::value_type>());
        }
        return list;
    } else {
        return T::decode(decoder);
    }
}

} // namespace ContainerPersistence
