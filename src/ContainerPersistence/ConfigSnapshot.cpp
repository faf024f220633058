/*
 * Parses TOML into a list of tables and answers typed reads from it. The factories build the list
 * in order of precedence and hand it over as shared and constant, so copies and scoped snapshots
 * reuse the parsed tables. A read joins scope and key, lets lookUp find the first table with a
 * node there, and then converts that node strictly. The public readers only choose the type for
 * the two templates scalar and array.
 */
#include "ContainerPersistence/ConfigSnapshot.h"

#include "Cofferly/ContainerRuntimeError.h"

#include <filesystem>
#include <sstream>

#include <toml++/toml.h>

namespace ContainerPersistence {
namespace {

[[noreturn]] void failToLoad(const std::string& source, const toml::parse_error& error) {
    std::ostringstream text;
    text << error.description() << " (line " << error.source().begin.line << ", column " << error.source().begin.column
         << ")";
    throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::invalidArgument,
                                          "failed to load configuration from '" + source + "': " + text.str());
}

} // namespace

ConfigSnapshot ConfigSnapshot::fromFiles(const std::vector<pallinor::FilePath>& files) {
    auto providers = std::make_shared<Providers>();
    for (const pallinor::FilePath& file : files) {
        // With an error_code, exists returns false instead of throwing when the check itself
        // fails, so such a file is skipped like an absent one.
        std::error_code error;
        if (!std::filesystem::exists(file.string(), error)) {
            continue;
        }
        try {
            providers->push_back(std::make_shared<const toml::table>(toml::parse_file(file.string())));
        } catch (const toml::parse_error& failure) {
            failToLoad(file.string(), failure);
        }
    }
    return ConfigSnapshot(std::move(providers), {});
}

ConfigSnapshot ConfigSnapshot::fromTexts(const std::vector<std::string_view>& texts) {
    auto providers = std::make_shared<Providers>();
    for (std::size_t index = 0; index < texts.size(); ++index) {
        try {
            providers->push_back(std::make_shared<const toml::table>(toml::parse(texts[index])));
        } catch (const toml::parse_error& failure) {
            failToLoad("text " + std::to_string(index), failure);
        }
    }
    return ConfigSnapshot(std::move(providers), {});
}

// Scopes add up: narrowing to {"build"} and asking for {"cpus"} reads {"build", "cpus"}. The
// original snapshot is unchanged, and only the path is copied, not the tables.
ConfigSnapshot ConfigSnapshot::scoped(const Key& scope) const {
    Key combined = scope_;
    combined.insert(combined.end(), scope.begin(), scope.end());
    return ConfigSnapshot(providers_, std::move(combined));
}

namespace {

// The node at the key in the first provider that has one.
const toml::node* lookUp(const std::vector<std::shared_ptr<const toml::table>>& providers,
                         const std::vector<std::string>& scope, const std::vector<std::string>& key) {
    for (const auto& provider : providers) {
        const toml::node* node = provider.get();
        // Walks the scope and then the key, one table per component. A missing component, or a
        // value that is no table on the way, turns the node null, and it stays null for the
        // remaining components.
        for (const std::vector<std::string>* part : {&scope, &key}) {
            for (const std::string& component : *part) {
                const toml::table* table = node != nullptr ? node->as_table() : nullptr;
                node = table != nullptr ? table->get(component) : nullptr;
            }
        }
        // The first node found wins whatever its kind. If the first file has cpus = "6" and the
        // second cpus = 6, integer() gives nothing, because the second file is not consulted.
        if (node != nullptr) {
            return node;
        }
    }
    return nullptr;
}

template<class T>
std::optional<T> valueOf(const toml::node& node) {
    // as matches the node's exact type and converts nothing, which keeps 1 from being read as 1.0.
    if (const auto* value = node.as<T>()) {
        return value->get();
    }
    return std::nullopt;
}

} // namespace

template<class T>
std::optional<T> ConfigSnapshot::scalar(const Key& key) const {
    const toml::node* node = lookUp(*providers_, scope_, key);
    return node != nullptr ? valueOf<T>(*node) : std::nullopt;
}

template<class T>
std::optional<std::vector<T>> ConfigSnapshot::array(const Key& key) const {
    const toml::node* node = lookUp(*providers_, scope_, key);
    const toml::array* array = node != nullptr ? node->as_array() : nullptr;
    if (array == nullptr) {
        return std::nullopt;
    }
    std::vector<T> values;
    for (const toml::node& element : *array) {
        std::optional<T> value = valueOf<T>(element);
        // One element of another kind discards the whole array: [1, "2"] answers neither integers
        // nor strings. An empty array skips this loop and gives an empty list, which differs from
        // nothing.
        if (!value) {
            return std::nullopt;
        }
        values.push_back(std::move(*value));
    }
    return values;
}

std::optional<std::string> ConfigSnapshot::string(const Key& key) const {
    return scalar<std::string>(key);
}
std::optional<std::int64_t> ConfigSnapshot::integer(const Key& key) const {
    return scalar<std::int64_t>(key);
}
std::optional<double> ConfigSnapshot::number(const Key& key) const {
    return scalar<double>(key);
}
std::optional<bool> ConfigSnapshot::boolean(const Key& key) const {
    return scalar<bool>(key);
}
std::optional<std::vector<std::string>> ConfigSnapshot::strings(const Key& key) const {
    return array<std::string>(key);
}
std::optional<std::vector<std::int64_t>> ConfigSnapshot::integers(const Key& key) const {
    return array<std::int64_t>(key);
}
std::optional<std::vector<double>> ConfigSnapshot::numbers(const Key& key) const {
    return array<double>(key);
}
std::optional<std::vector<bool>> ConfigSnapshot::booleans(const Key& key) const {
    return array<bool>(key);
}

} // namespace ContainerPersistence
