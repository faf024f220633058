/*
 * Translates three enumerations to and from their raw text through one constexpr table each. The
 * public overloads only pick a table; the templates search it in either direction, and the JSON
 * functions build on the same searches. A spelling is therefore changed in one place, but changing
 * it makes stored values with the old text unreadable.
 */
#include "app/aws/AWSEnumerations.h"

#include "app/base/JsonReader.h"

#include <utility>

namespace pallinor {
namespace {

// N must equal the number of entries: too many do not compile, while too few leave
// value-initialized pairs whose empty text valueOf would accept as the first enumerator.
template<class E, std::size_t N>
using RawTable = std::array<std::pair<E, std::string_view>, N>;

constexpr RawTable<AWSCredentialResolverMode, 2> resolverModes{{
    {AWSCredentialResolverMode::cli, "cli"},
    {AWSCredentialResolverMode::sdk, "sdk"},
}};
// Spelling and case matter here: "SSO" is upper case, so "sso" is not found.
constexpr RawTable<AWSProfileType, 6> profileTypes{{
    {AWSProfileType::defaultProfile, "default"},
    {AWSProfileType::staticKeys, "static"},
    {AWSProfileType::sso, "SSO"},
    {AWSProfileType::assumeRole, "assume-role"},
    {AWSProfileType::credentialProcess, "credential-process"},
    {AWSProfileType::named, "profile"},
}};
constexpr RawTable<AWSOutputFormat, 5> outputFormats{{
    {AWSOutputFormat::json, "json"},
    {AWSOutputFormat::yaml, "yaml"},
    {AWSOutputFormat::yamlStream, "yaml-stream"},
    {AWSOutputFormat::text, "text"},
    {AWSOutputFormat::table, "table"},
}};

template<class E, std::size_t N>
std::string_view rawOf(const RawTable<E, N>& table, E value) {
    for (const auto& [candidate, raw] : table) {
        if (candidate == value) {
            return raw;
        }
    }
    // Reached only for an enumerator without a table entry; a new enumerator needs its row and a
    // larger N.
    return {};
}

template<class E, std::size_t N>
std::optional<E> valueOf(const RawTable<E, N>& table, std::string_view raw) {
    for (const auto& [candidate, text] : table) {
        if (text == raw) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Assigns only after a successful lookup, so unknown text leaves the target as it was. The
// dereference at the end relies on fail() throwing.
template<class E, std::size_t N>
void readRaw(const RawTable<E, N>& table, const ValueReader& value, E& out) {
    const std::string raw = value.read<std::string>();
    const std::optional<E> found = valueOf(table, raw);
    if (!found) {
        value.fail(DecodingError::Kind::dataCorrupted, "unknown value \"" + raw + "\"");
    }
    out = *found;
}

} // namespace

std::string_view rawValue(AWSCredentialResolverMode mode) {
    return rawOf(resolverModes, mode);
}
std::string_view rawValue(AWSProfileType type) {
    return rawOf(profileTypes, type);
}
std::string_view rawValue(AWSOutputFormat format) {
    return rawOf(outputFormats, format);
}

std::optional<AWSCredentialResolverMode> awsCredentialResolverModeFromRaw(std::string_view raw) {
    return valueOf(resolverModes, raw);
}
std::optional<AWSProfileType> awsProfileTypeFromRaw(std::string_view raw) {
    return valueOf(profileTypes, raw);
}
std::optional<AWSOutputFormat> awsOutputFormatFromRaw(std::string_view raw) {
    return valueOf(outputFormats, raw);
}

// The view is copied into a std::string so that the JSON value owns its text.
Json toJSON(AWSCredentialResolverMode mode) {
    return Json(std::string(rawValue(mode)));
}
Json toJSON(AWSProfileType type) {
    return Json(std::string(rawValue(type)));
}
Json toJSON(AWSOutputFormat format) {
    return Json(std::string(rawValue(format)));
}
void fromJSON(const ValueReader& value, AWSCredentialResolverMode& mode) {
    readRaw(resolverModes, value, mode);
}
void fromJSON(const ValueReader& value, AWSProfileType& type) {
    readRaw(profileTypes, value, type);
}
void fromJSON(const ValueReader& value, AWSOutputFormat& format) {
    readRaw(outputFormats, value, format);
}

} // namespace pallinor
