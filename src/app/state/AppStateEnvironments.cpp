// The saved environments: named sets of variables sealed in the user defaults. An index (identifiers and names)
// and one value per set under "savedEnvironment.<name>::<identifier>", each sealed on its own.
// Nothing sealed is ever written over while it cannot be opened: a set whose value cannot be opened is shown
// damaged and its value stays as it is until the user deletes the set; while the index cannot be opened (or the
// key store fails) the store's problem is published and every change is refused, until the user starts a new
// store, which first keeps the unreadable values in a file beside the settings. A change is published only once
// it is saved. A save seals everything before it writes anything, then writes the values, then the index, and
// removes the keys the new index no longer names last, so a failure part-way never leaves an index without its
// values.
#include "app/state/AppState.h"

#include "app/base/AtomicFile.h"
#include "app/base/Base64.h"
#include "app/base/Iso8601.h"
#include "app/base/JsonReader.h"
#include "app/base/JsonWriter.h"
#include "app/log/Logger.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <set>
#include <stdexcept>
#include <utility>

namespace pallinor {

namespace {

const std::string environmentIndexKey = "savedEnvironmentIndex";
const std::string environmentValueKeyPrefix = "savedEnvironment.";

std::string environmentKey(const std::string& name, const UUID& id) {
    return environmentValueKeyPrefix + name + "::" + id.text();
}

std::vector<EnvVarItemData> normalizedVariables(const std::vector<EnvVarItemData>& variables) {
    std::vector<EnvVarItemData> normalized;
    normalized.reserve(variables.size());
    for (const EnvVarItemData& variable : variables) {
        normalized.push_back(variable.normalized());
    }
    return normalized;
}

std::string unopenableEnvironmentsText(const std::string& cause) {
    return "The saved environments cannot be opened. " + cause;
}

} // namespace

std::optional<std::string> AppState::environmentKeyProblem() const {
    try {
        dependencies_.environmentKeyStore->loadOrCreateKey();
        return std::nullopt;
    } catch (const std::exception& error) {
        return SealedDocumentError(SealedDocumentError::Kind::noKey, error.what()).what();
    }
}

std::vector<Environment> AppState::loadPersistedEnvironments() const {
    const std::optional<UserDefaults::Data> data = dependencies_.userDefaults->getData(environmentIndexKey);
    // The key is asked only once there is something to open, so a first launch makes no key.
    if (!data) {
        return {};
    }
    const auto index = environmentStore_.decodeOrThrow<std::vector<StoredEnvironmentIndexEntry>>(*data);
    std::vector<Environment> environments;
    for (const StoredEnvironmentIndexEntry& entry : index) {
        Environment environment{entry.id, entry.name, {}};
        try {
            environment.variables = loadPersistedVariables(environmentKey(entry.name, entry.id));
        } catch (const SealedDocumentError& error) {
            if (error.kind() == SealedDocumentError::Kind::noKey) {
                throw; // the whole store, not this set
            }
            Logger::shared().log("[AppState] The saved environment \"" + entry.name +
                                 "\" cannot be opened: " + error.what());
            environment.damage = error.what();
        }
        environments.push_back(std::move(environment));
    }
    return environments;
}

std::vector<EnvVarItemData> AppState::loadPersistedVariables(const std::string& key) const {
    const std::optional<UserDefaults::Data> data = dependencies_.userDefaults->getData(key);
    if (!data) {
        return {};
    }
    return normalizedVariables(environmentStore_.decodeOrThrow<std::vector<EnvVarItemData>>(*data));
}

void AppState::loadEnvironments() {
    try {
        setEnvironments(loadPersistedEnvironments());
        environmentIndexUnreadable_ = false;
        setEnvironmentStoreProblem(std::nullopt);
    } catch (const SealedDocumentError& error) {
        Logger::shared().log(std::string("[AppState] Saved environments are unavailable: ") + error.what());
        environmentIndexUnreadable_ = error.kind() != SealedDocumentError::Kind::noKey;
        setEnvironments({});
        setEnvironmentStoreProblem(unopenableEnvironmentsText(error.what()));
    }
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

std::optional<std::string> AppState::saveEnvironments(const std::vector<Environment>& sets) {
    if (std::optional<std::string> problem = environmentKeyProblem()) {
        return problem;
    }
    UserDefaults& defaults = *dependencies_.userDefaults;
    std::set<std::string> oldKeys;
    if (const std::optional<UserDefaults::Data> data = defaults.getData(environmentIndexKey)) {
        try {
            // Writing over an index that cannot be opened would lose the sets it names for good.
            for (const auto& entry : environmentStore_.decodeOrThrow<std::vector<StoredEnvironmentIndexEntry>>(*data)) {
                oldKeys.insert(environmentKey(entry.name, entry.id));
            }
        } catch (const SealedDocumentError& error) {
            return std::string(error.what());
        }
    }

    std::vector<StoredEnvironmentIndexEntry> newIndex;
    std::set<std::string> newKeys;
    std::vector<std::pair<std::string, UserDefaults::Data>> sealedValues;
    for (const Environment& environment : sets) {
        newIndex.push_back({environment.id, environment.name});
        const std::string key = environmentKey(environment.name, environment.id);
        newKeys.insert(key);
        if (environment.damage) {
            continue; // what its key holds stays, to open again with its key or to go with the set
        }
        std::optional<UserDefaults::Data> sealed = environmentStore_.encode(normalizedVariables(environment.variables));
        if (!sealed) {
            return std::string("The environments could not be sealed.");
        }
        sealedValues.emplace_back(key, std::move(*sealed));
    }
    const std::optional<UserDefaults::Data> sealedIndex = environmentStore_.encode(newIndex);
    if (!sealedIndex) {
        return std::string("The environments could not be sealed.");
    }

    for (auto& [key, sealed] : sealedValues) {
        defaults.setData(key, std::move(sealed));
    }
    defaults.setData(environmentIndexKey, *sealedIndex);
    for (const std::string& key : oldKeys) {
        if (!newKeys.contains(key)) {
            defaults.remove(key);
        }
    }
    return std::nullopt;
}

bool AppState::commitEnvironments(std::vector<Environment> sets) {
    if (environmentStoreProblem()) {
        return false;
    }
    if (const std::optional<std::string> failure = saveEnvironments(sets)) {
        Logger::shared().log("[AppState] The change to the saved environments was not saved: " + *failure);
        setEnvironmentStoreProblem("The change could not be saved. " + *failure);
        return false;
    }
    setEnvironments(std::move(sets));
    return true;
}

std::filesystem::path
AppState::setAsideEnvironmentValues(const std::map<std::string, UserDefaults::Data>& values) const {
    if (dependencies_.environmentSetAsideFolder.empty()) {
        throw std::runtime_error("There is no settings folder to keep them in.");
    }
    Json document = Json::object();
    for (const auto& [key, sealed] : values) {
        document[key] = encodeBase64(sealed);
    }
    const std::filesystem::path file =
        dependencies_.environmentSetAsideFolder /
        ("savedEnvironments.unreadable-" + iso8601UTC(std::chrono::system_clock::now(), Iso8601Fraction::milliseconds) +
         ".json");
    writeFileAtomically(file, dumpJson(document) + "\n");
    return file;
}

void AppState::startNewEnvironmentStore() {
    // The index may open by now; then nothing is set aside.
    loadEnvironments();
    if (!environmentIndexUnreadable_) {
        return;
    }
    UserDefaults& defaults = *dependencies_.userDefaults;
    std::map<std::string, UserDefaults::Data> unreadable;
    for (const std::string& key : defaults.keys()) {
        if (key == environmentIndexKey || key.starts_with(environmentValueKeyPrefix)) {
            if (std::optional<UserDefaults::Data> data = defaults.getData(key)) {
                unreadable.emplace(key, std::move(*data));
            }
        }
    }
    try {
        const std::filesystem::path file = setAsideEnvironmentValues(unreadable);
        Logger::shared().log("[AppState] The saved environments that cannot be opened are kept in " + file.string() +
                             "; a new store was started.");
    } catch (const std::exception& error) {
        setEnvironmentStoreProblem(
            std::string("The saved environments that cannot be opened could not be set aside, so no new store was "
                        "started. ") +
            error.what());
        return;
    }
    for (const auto& [key, sealed] : unreadable) {
        defaults.remove(key);
    }
    environmentIndexUnreadable_ = false;
    setEnvironmentStoreProblem(std::nullopt);
    setCurrentEnvironmentID(std::nullopt);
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
    if (commitEnvironments(std::move(sets))) {
        setCurrentEnvironmentID(id);
    }
}

void AppState::deleteEnvironment(UUID id) {
    std::vector<Environment> sets = environments();
    std::erase_if(sets, [&](const Environment& environment) { return environment.id == id; });
    if (!commitEnvironments(std::move(sets))) {
        return;
    }
    if (currentEnvironmentID() == id) {
        setCurrentEnvironmentID(environments().empty() ? std::nullopt : std::optional<UUID>(environments().front().id));
    }
}

void AppState::updateCurrentEnvironment(const std::string& name, const std::vector<const EnvVarItem*>& variables) {
    if (!currentEnvironmentID()) {
        return;
    }
    std::vector<Environment> sets = environments();
    const auto found = std::find_if(sets.begin(), sets.end(), [&](const Environment& environment) {
        return environment.id == *currentEnvironmentID();
    });
    // A damaged set keeps its name too: renaming it would move a value that cannot be checked.
    if (found == sets.end() || found->damage) {
        return;
    }
    found->name = name;
    found->variables.clear();
    for (const EnvVarItem* variable : variables) {
        found->variables.push_back(variable->data().normalized());
    }
    commitEnvironments(std::move(sets));
}

} // namespace pallinor
