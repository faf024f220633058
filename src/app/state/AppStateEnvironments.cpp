// The saved environments: named sets of variables sealed in the user defaults. An index (identifiers and names)
// and one value per set under "savedEnvironment.<name>::<identifier>", each sealed on its own.
// A save writes the new values first, then the new index, and removes the keys the new index no longer names
// only after that, so a failure part-way never leaves an index without its values. When the key store cannot
// give the key, or the stored index cannot be opened, nothing stored is touched: writing over it would lose
// sets that may open again.
#include "app/state/AppState.h"

#include "app/base/JsonReader.h"
#include "app/base/JsonWriter.h"
#include "app/log/Logger.h"

#include <algorithm>
#include <exception>
#include <set>

namespace pallinor {

namespace {

const std::string environmentIndexKey = "savedEnvironmentIndex";

std::string environmentKey(const std::string& name, const UUID& id) {
    return "savedEnvironment." + name + "::" + id.text();
}

std::vector<EnvVarItemData> normalizedVariables(const std::vector<EnvVarItemData>& variables) {
    std::vector<EnvVarItemData> normalized;
    normalized.reserve(variables.size());
    for (const EnvVarItemData& variable : variables) {
        normalized.push_back(variable.normalized());
    }
    return normalized;
}

} // namespace

bool AppState::environmentKeyAvailable() const {
    try {
        dependencies_.environmentKeyStore->loadOrCreateKey();
        return true;
    } catch (const std::exception& error) {
        Logger::shared().log(std::string("[AppState] Saved environments are unavailable: ") + error.what());
        return false;
    }
}

std::optional<std::vector<Environment>> AppState::loadPersistedEnvironments() const {
    const std::optional<UserDefaults::Data> data = dependencies_.userDefaults->getData(environmentIndexKey);
    // The key is asked only once there is something to open, so a first launch makes no key.
    if (!data || !environmentKeyAvailable()) {
        return std::nullopt;
    }
    const std::optional<std::vector<StoredEnvironmentIndexEntry>> index =
        environmentStore_.decode<std::vector<StoredEnvironmentIndexEntry>>(*data);
    if (!index) {
        return std::nullopt;
    }
    std::vector<Environment> environments;
    for (const StoredEnvironmentIndexEntry& entry : *index) {
        environments.push_back({entry.id, entry.name, loadPersistedVariables(environmentKey(entry.name, entry.id))});
    }
    return environments;
}

std::vector<EnvVarItemData> AppState::loadPersistedVariables(const std::string& key) const {
    const std::optional<UserDefaults::Data> data = dependencies_.userDefaults->getData(key);
    if (!data) {
        return {};
    }
    const std::optional<std::vector<EnvVarItemData>> variables =
        environmentStore_.decode<std::vector<EnvVarItemData>>(*data);
    return variables ? normalizedVariables(*variables) : std::vector<EnvVarItemData>{};
}

void AppState::loadEnvironments() {
    std::optional<std::vector<Environment>> stored = loadPersistedEnvironments();
    setEnvironments(stored ? std::move(*stored) : std::vector<Environment>{});
    if (!currentEnvironmentID()) {
        return;
    }
    const auto& sets = environments();
    const bool found = std::any_of(sets.begin(), sets.end(), [&](const Environment& environment) {
        return environment.id == *currentEnvironmentID();
    });
    if (!found) {
        setCurrentEnvironmentID(sets.empty() ? std::nullopt : std::optional<UUID>(sets.front().id));
    }
}

void AppState::saveEnvironments() {
    if (!environmentKeyAvailable()) {
        return;
    }
    UserDefaults& defaults = *dependencies_.userDefaults;
    std::set<std::string> oldKeys;
    if (const std::optional<UserDefaults::Data> data = defaults.getData(environmentIndexKey)) {
        const auto oldIndex = environmentStore_.decode<std::vector<StoredEnvironmentIndexEntry>>(*data);
        if (!oldIndex) {
            // Writing over it would lose the sets it names for good; they may open again with their key.
            Logger::shared().log("[AppState] The saved environment index cannot be read; the change is not saved.");
            return;
        }
        for (const StoredEnvironmentIndexEntry& entry : *oldIndex) {
            oldKeys.insert(environmentKey(entry.name, entry.id));
        }
    }

    std::vector<StoredEnvironmentIndexEntry> newIndex;
    std::set<std::string> newKeys;
    for (const Environment& environment : environments()) {
        newIndex.push_back({environment.id, environment.name});
        const std::string key = environmentKey(environment.name, environment.id);
        newKeys.insert(key);
        if (const auto sealed = environmentStore_.encode(normalizedVariables(environment.variables))) {
            defaults.setData(key, *sealed);
        }
    }

    const auto sealedIndex = environmentStore_.encode(newIndex);
    if (!sealedIndex) {
        // The old index still names the old keys, so they stay.
        return;
    }
    defaults.setData(environmentIndexKey, *sealedIndex);
    for (const std::string& key : oldKeys) {
        if (!newKeys.contains(key)) {
            defaults.remove(key);
        }
    }
}

std::optional<Environment> AppState::currentEnvironment() const {
    if (!currentEnvironmentID()) {
        return std::nullopt;
    }
    for (const Environment& environment : environments()) {
        if (environment.id == *currentEnvironmentID()) {
            return environment;
        }
    }
    return std::nullopt;
}

void AppState::createNewEnvironment(const std::string& name) {
    Environment environment{UUID::random(), name, {}};
    const UUID id = environment.id;
    std::vector<Environment> sets = environments();
    sets.push_back(std::move(environment));
    setEnvironments(std::move(sets));
    setCurrentEnvironmentID(id);
    saveEnvironments();
}

void AppState::deleteEnvironment(UUID id) {
    std::vector<Environment> sets = environments();
    std::erase_if(sets, [&](const Environment& environment) { return environment.id == id; });
    setEnvironments(std::move(sets));
    if (currentEnvironmentID() == id) {
        setCurrentEnvironmentID(environments().empty() ? std::nullopt : std::optional<UUID>(environments().front().id));
    }
    saveEnvironments();
}

void AppState::updateCurrentEnvironment(const std::string& name, const std::vector<const EnvVarItem*>& variables) {
    if (!currentEnvironmentID()) {
        return;
    }
    std::vector<Environment> sets = environments();
    const auto found = std::find_if(sets.begin(), sets.end(), [&](const Environment& environment) {
        return environment.id == *currentEnvironmentID();
    });
    if (found == sets.end()) {
        return;
    }
    found->name = name;
    found->variables.clear();
    for (const EnvVarItem* variable : variables) {
        found->variables.push_back(variable->data().normalized());
    }
    setEnvironments(std::move(sets));
    saveEnvironments();
}

} // namespace pallinor
