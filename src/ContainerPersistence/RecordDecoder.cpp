/*
 * Supplies the non-template helpers behind the decoding templates: names and paths for messages,
 * the strategy table and the refusal of maps. decodeNonScalar looks in the strategy table before
 * it lets a type decode itself, and KeyedContainer::decodeIfPresent relies on isAbsence to tell a
 * missing value from a fault inside a present one.
 */
#include "ContainerPersistence/RecordDecoder.h"

#include <array>
#include <cxxabi.h>

namespace ContainerPersistence {

using pallinor::DecodingError;

const char* scalarKindName(ScalarKind kind) {
    // Indexed by the enumerator's value, so the order must follow ScalarKind; a value past the end
    // makes at() throw std::out_of_range.
    static constexpr std::array<const char*, 14> names = {"Int8",   "Int16",  "Int32",  "Int64", "UInt8",
                                                          "UInt16", "UInt32", "UInt64", "Int",   "UInt",
                                                          "Float",  "Double", "Bool",   "String"};
    return names.at(static_cast<std::size_t>(kind));
}

bool isSignedInteger(ScalarKind kind) {
    return kind == ScalarKind::Int8 || kind == ScalarKind::Int16 || kind == ScalarKind::Int32 ||
           kind == ScalarKind::Int64 || kind == ScalarKind::Int;
}

bool isUnsignedInteger(ScalarKind kind) {
    return kind == ScalarKind::UInt8 || kind == ScalarKind::UInt16 || kind == ScalarKind::UInt32 ||
           kind == ScalarKind::UInt64 || kind == ScalarKind::UInt;
}

std::string demangledTypeName(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                           &std::free);
    // Falls back to the raw mangled name when demangling fails. Only the part after the last "::"
    // is kept, so "ContainerPersistence::URL" becomes "URL".
    std::string text = status == 0 && name ? name.get() : type.name();
    const std::size_t scope = text.rfind("::");
    return scope == std::string::npos ? text : text.substr(scope + 2);
}

std::string pathText(const CodingPath& path) {
    std::string text;
    for (const std::string& component : path) {
        // An element's index follows its array without a dot: "mounts[2].type".
        text += (text.empty() || component.starts_with("[") ? "" : ".") + component;
    }
    return text;
}

void DecodingStrategies::add(std::type_index type, Decode decode) {
    strategies_.insert_or_assign(type, std::move(decode));
}

// The pointer leads into the map: adding other types leaves it valid, while adding the same type
// again replaces the function it points to.
const DecodingStrategies::Decode* DecodingStrategies::find(std::type_index type) const {
    const auto found = strategies_.find(type);
    return found == strategies_.end() ? nullptr : &found->second;
}

void failMapType(const CodingPath& path, const std::string& typeName) {
    throw DecodingError(DecodingError::Kind::typeMismatch, pathText(path),
                        "ConfigSnapshotDecoder does not support decoding dictionaries (got " + typeName +
                            "). Represent dynamic keys as nested structs with known property names.");
}

// A missing key counts as absence only when it is the child itself. With the child at "build",
// keyNotFound at "build" gives nothing, but at "build.image" the record exists and is incomplete,
// so the error goes on to the caller. valueNotFound counts at any depth.
bool KeyedContainer::isAbsence(const DecodingError& error, const CodingPath& childPath) {
    return error.kind() == DecodingError::Kind::valueNotFound ||
           (error.kind() == DecodingError::Kind::keyNotFound && error.path() == pathText(childPath));
}

} // namespace ContainerPersistence
