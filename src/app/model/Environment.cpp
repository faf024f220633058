/*
 * Converts environments, their variables and index entries to and from JSON. Environments and
 * index entries share readIdentifier, so both reject a malformed identifier alike. The two
 * functions for whole variable lists pass each entry through normalized, whereas the plain
 * fromJSON and toJSON leave values as they stand.
 */
#include "app/model/Environment.h"

#include "app/base/JsonWriter.h"

#include <optional>

namespace pallinor {

namespace {

UUID readIdentifier(const ObjectReader& reader) {
    // Taken as a ValueReader rather than a string, so that a text that is no UUID can be reported
    // through the reader of that very value.
    const ValueReader idValue = reader.required<ValueReader>("id");
    const std::optional<UUID> id = UUID::parse(idValue.read<std::string>());
    if (!id) {
        idValue.fail(DecodingError::Kind::dataCorrupted, "expected the text of a UUID");
    }
    return *id;
}

} // namespace

EnvVarItemData EnvVarItemData::normalized() const {
    // {"A", "1", true} becomes {"A", "<KeyOnly>", true}: the old value is lost. {"A", "<KeyOnly>",
    // false} gains the flag. A second pass changes nothing.
    if (isKeyOnly()) {
        return {key, std::string(keyOnlyPlaceholder), true};
    }
    return {key, value, false};
}

EnvVarItemData EnvVarItemData::fromJSON(const ObjectReader& reader) {
    EnvVarItemData item;
    item.key = reader.required<std::string>("key");
    item.value = reader.required<std::string>("value");
    item.keyOnly = reader.required<bool>("keyOnly");
    return item;
}

Json EnvVarItemData::toJSON() const {
    return ObjectWriter().set("key", key).set("value", value).set("keyOnly", keyOnly).take();
}

Environment Environment::fromJSON(const ObjectReader& reader) {
    Environment environment;
    environment.id = readIdentifier(reader);
    environment.name = reader.required<std::string>("name");
    environment.variables = reader.required<std::vector<EnvVarItemData>>("variables");
    return environment;
}

Json Environment::toJSON() const {
    return ObjectWriter().set("id", id.text()).set("name", name).set("variables", variables).take();
}

StoredEnvironmentIndexEntry StoredEnvironmentIndexEntry::fromJSON(const ObjectReader& reader) {
    UUID id = readIdentifier(reader);
    return {id, reader.required<std::string>("name")};
}

Json StoredEnvironmentIndexEntry::toJSON() const {
    return ObjectWriter().set("id", id.text()).set("name", name).take();
}

std::string encodeEnvironmentVariables(const std::vector<EnvVarItemData>& variables) {
    // A copy is normalised, so the caller's list keeps any values that the saved text drops.
    std::vector<EnvVarItemData> saved;
    saved.reserve(variables.size());
    for (const EnvVarItemData& variable : variables) {
        saved.push_back(variable.normalized());
    }
    return encodeJson(saved);
}

std::vector<EnvVarItemData> decodeEnvironmentVariables(std::string_view text) {
    std::vector<EnvVarItemData> variables = decodeJson<std::vector<EnvVarItemData>>(text);
    // Needed on reading too, as the text may hold the flag or the placeholder without the other.
    for (EnvVarItemData& variable : variables) {
        variable = variable.normalized();
    }
    return variables;
}

} // namespace pallinor
