/*
 * Turns two sources into registry rows: the index configurations the engine reports, and the text
 * of the client configuration. The second path parses the text, narrows it to usable shapes in
 * readSources, then builds the auths rows before those of the remaining helpers. Each row pairs a
 * short summary with a raw JSON text, and its id starts with a prefix for its origin, so one host
 * found in several places still gets distinct ids.
 */
#include "app/model/DockerRegistryRows.h"

#include "app/base/Json.h"
#include "app/base/JsonText.h"
#include "app/base/UnicodeText.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace pallinor {

namespace {

// Parts are joined by a middle dot, U+00B7, written as its two UTF-8 bytes. The separator is left
// out while the summary is still empty, so parts must not be empty texts. "Configured" appears for
// an auths entry with no helper, store or stored token to report.
std::string joinedSummary(const std::vector<std::string>& parts) {
    if (parts.empty()) {
        return "Configured";
    }
    std::string summary;
    for (const std::string& part : parts) {
        summary += summary.empty() ? part : " \xC2\xB7 " + part;
    }
    return summary;
}

std::string rawJSONText(const Json& object) {
    return object.is_object() ? formatJsonText(object, {.escapeSlashes = true}) : "{}";
}

// An official, secure index with two mirrors reads "Official · Secure · 2 mirrors". The security
// word is added in either case, so the "Configured" fallback is not reached from here.
std::string indexSummary(const DockerRegistryIndexConfig& index) {
    std::vector<std::string> parts;
    if (index.official) {
        parts.emplace_back("Official");
    }
    parts.emplace_back(index.secure ? "Secure" : "Insecure");
    if (!index.mirrors.empty()) {
        parts.push_back(std::to_string(index.mirrors.size()) + (index.mirrors.size() == 1 ? " mirror" : " mirrors"));
    }
    return joinedSummary(parts);
}

// "auth" must be the whole name, so "authority" stays, while the three words match anywhere in the
// lower-cased name, so "identitytoken" goes.
bool isCredentialName(const std::string& name) {
    if (name == "auth") {
        return true;
    }
    const std::string lower = lowercased(name);
    for (const char* word : {"password", "token", "secret"}) {
        if (lower.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The value without its credential members, at any depth.
Json withoutCredentials(const Json& value) {
    // Objects and arrays are rebuilt so that nested members are reached through either; a dropped
    // member takes its whole subtree along. {"a": 1, "b": [{"token": "x"}]} becomes {"a": 1, "b":
    // [{}]}.
    if (value.is_object()) {
        Json kept = Json::object();
        for (const auto& [name, member] : value.items()) {
            if (!isCredentialName(name)) {
                kept[name] = withoutCredentials(member);
            }
        }
        return kept;
    }
    if (value.is_array()) {
        Json kept = Json::array();
        for (const Json& element : value) {
            kept.push_back(withoutCredentials(element));
        }
        return kept;
    }
    return value;
}

bool hasNonEmptyString(const Json& entry, const char* name) {
    const auto found = entry.find(name);
    // The type test must come before get_ref, which throws when the value is not a string.
    return found != entry.end() && found->is_string() && !found->get_ref<const std::string&>().empty();
}

// The configuration's members in the shapes the rows read; any other shape counts as absent.
struct DockerConfigSources {
    std::map<std::string, Json> auths;          // each entry an object
    std::map<std::string, std::string> helpers; // host to helper name
    // Nothing when absent or not a string; an empty text is kept, appears in the raw JSON and adds
    // nothing to the summary.
    std::optional<std::string> credsStore;
};

DockerConfigSources readSources(const Json& document) {
    DockerConfigSources sources;
    if (const auto auths = document.find("auths"); auths != document.end() && auths->is_object()) {
        for (const auto& [host, entry] : auths->items()) {
            // A host whose entry has another shape still gets its row; the empty object stands in
            // so that authsRow can look up members without checking.
            sources.auths[host] = entry.is_object() ? entry : Json::object();
        }
    }
    if (const auto helpers = document.find("credHelpers"); helpers != document.end() && helpers->is_object()) {
        // One helper that is not a string discards the whole map: {"a": "x", "b": 1} gives no
        // helpers, not just "a". Hence the full pass before anything is copied.
        bool allStrings = true;
        for (const auto& [host, helper] : helpers->items()) {
            allStrings = allStrings && helper.is_string();
        }
        if (allStrings) {
            for (const auto& [host, helper] : helpers->items()) {
                sources.helpers[host] = helper.get_ref<const std::string&>();
            }
        }
    }
    if (const auto store = document.find("credsStore"); store != document.end() && store->is_string()) {
        sources.credsStore = store->get_ref<const std::string&>();
    }
    return sources;
}

RegistryRow authsRow(const std::string& host, const Json& entry, const DockerConfigSources& sources) {
    std::vector<std::string> parts;
    const auto helper = sources.helpers.find(host);
    const bool hasHelper = helper != sources.helpers.end();
    // A host's own helper wins over the general store. An empty helper falls through to the store
    // in the summary, yet is still recorded as "" under credHelper below.
    if (hasHelper && !helper->second.empty()) {
        parts.push_back("Helper: " + helper->second);
    } else if (sources.credsStore && !sources.credsStore->empty()) {
        parts.push_back("Credential store: " + *sources.credsStore);
    }
    if (hasNonEmptyString(entry, "auth")) {
        parts.emplace_back("Stored auth");
    }
    if (hasNonEmptyString(entry, "identitytoken")) {
        parts.emplace_back("Identity token");
    }
    Json raw = Json::object();
    raw["host"] = host;
    // The entry reaches the row only through this filter; storing it directly would put its
    // credentials into the raw JSON. The outer "auth" is added afterwards and is therefore not
    // dropped itself.
    raw["auth"] = withoutCredentials(entry);
    raw["credHelper"] = hasHelper ? Json(helper->second) : Json(nullptr);
    raw["credsStore"] = sources.credsStore ? Json(*sources.credsStore) : Json(nullptr);
    return RegistryRow{.id = "docker-config-auths:" + host,
                       .host = host,
                       .source = "docker config auths",
                       .authSummary = joinedSummary(parts),
                       .rawJSON = rawJSONText(raw),
                       .creatorCommand = ObjectCreatorCommand::docker};
}

} // namespace

std::vector<RegistryRow> dockerInfoRegistryRows(const DockerInfoPayload& info) {
    std::vector<RegistryRow> rows;
    // std::map keeps its keys in plain byte order.
    for (const auto& [key, index] : info.registryConfig.indexConfigs) {
        Json raw = Json::object();
        raw["host"] = key;
        raw["IndexServerAddress"] = info.indexServerAddress ? Json(*info.indexServerAddress) : Json(nullptr);
        // A braced list made up of pairs that start with a string becomes a JSON object, not an
        // array.
        raw["IndexConfig"] = {
            {"Name", index.name}, {"Mirrors", index.mirrors}, {"Secure", index.secure}, {"Official", index.official}};
        // The id uses the map key, which is unique, while the shown host prefers the index's own
        // name. Two keys with the same name thus give two rows that can still be told apart.
        rows.push_back(RegistryRow{.id = "docker-info:" + key,
                                   .host = index.name.empty() ? key : index.name,
                                   .source = "docker info",
                                   .authSummary = indexSummary(index),
                                   .rawJSON = rawJSONText(raw),
                                   .creatorCommand = ObjectCreatorCommand::docker});
    }
    // Falls back to the address only when no index gave a row. Both the id and the raw JSON carry
    // the trimmed address here, whereas the rows above record it as reported.
    if (rows.empty() && info.indexServerAddress) {
        const std::string address = trimmingWhitespaceAndNewlines(*info.indexServerAddress);
        if (!address.empty()) {
            rows.push_back(RegistryRow{.id = "docker-info-index:" + address,
                                       .host = address,
                                       .source = "docker info",
                                       .authSummary = "Index server",
                                       .rawJSON = rawJSONText(Json{{"IndexServerAddress", address}}),
                                       .creatorCommand = ObjectCreatorCommand::docker});
        }
    }
    return rows;
}

std::vector<RegistryRow> dockerConfigRegistryRows(std::string_view configText) {
    const Json document = parseJson(configText);
    if (!document.is_object()) {
        return {};
    }
    const DockerConfigSources sources = readSources(document);
    std::vector<RegistryRow> rows;
    for (const auto& [host, entry] : sources.auths) {
        rows.push_back(authsRow(host, entry, sources));
    }
    for (const auto& [host, helper] : sources.helpers) {
        // authsRow has already shown the helper of a host listed under auths, so a second row
        // would repeat it.
        if (sources.auths.contains(host) || helper.empty()) {
            continue;
        }
        rows.push_back(RegistryRow{.id = "docker-config-helpers:" + host,
                                   .host = host,
                                   .source = "docker config credHelpers",
                                   .authSummary = "Helper: " + helper,
                                   .rawJSON = rawJSONText(Json{{"host", host}, {"credHelper", helper}}),
                                   .creatorCommand = ObjectCreatorCommand::docker});
    }
    return rows;
}

} // namespace pallinor
