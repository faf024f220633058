// Environment, EnvVarItemData: a named set of environment variables that the run forms can apply, and one
// saved variable, with the key-only convention they share: a variable is key-only when its flag is set or
// its value is exactly "<KeyOnly>", and a key-only variable is always saved and loaded as the flag with that
// placeholder value, so no value is kept for it. The variables persist as one JSON array (sealed by the
// encrypted store), the identifier and name apart from them in an index of entries. Plain values without
// equality; reading is strict and throws DecodingError naming the key at fault.
//   const std::string sealedText = encodeEnvironmentVariables(environment.variables);
//   environment.variables = decodeEnvironmentVariables(openedText);   // key-only variables normalised
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"
#include "app/base/UUID.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

inline constexpr std::string_view keyOnlyPlaceholder = "<KeyOnly>";

struct EnvVarItemData {
    std::string key{};
    std::string value{};
    bool keyOnly = false; // pass the name alone; the run's own environment gives the value

    bool isKeyOnly() const { return keyOnly || value == keyOnlyPlaceholder; }
    // As saved and loaded: a key-only variable as the flag and the placeholder, any other without the flag.
    EnvVarItemData normalized() const;

    // All three keys required, each of its own type.
    static EnvVarItemData fromJSON(const ObjectReader& reader);
    Json toJSON() const;
};

struct Environment {
    UUID id{};
    std::string name{};
    std::vector<EnvVarItemData> variables{}; // in the user's order
    // Why its saved variables cannot be opened; such a set is shown empty and is never saved over. Not in JSON.
    std::optional<std::string> damage{};

    // {"id": the identifier's text, "name", "variables"}, all required; an identifier that is not a UUID's
    // text fails as dataCorrupted.
    static Environment fromJSON(const ObjectReader& reader);
    Json toJSON() const;
};

// One entry of the saved environments' index: {"id": the identifier's text, "name"}, read as an environment's.
struct StoredEnvironmentIndexEntry {
    UUID id{};
    std::string name{};

    static StoredEnvironmentIndexEntry fromJSON(const ObjectReader& reader);
    Json toJSON() const;
};

// The persisted form of an environment's variables: a JSON array, normalised on the way out and on the way in.
std::string encodeEnvironmentVariables(const std::vector<EnvVarItemData>& variables);
std::vector<EnvVarItemData> decodeEnvironmentVariables(std::string_view text);

} // namespace pallinor
