// ConfigSnapshot: the values of TOML configuration files at one moment, answering each key from the first file, in
// list order, that holds it (precedence goes key by key). Reads are strict by kind: a text is never an integer, an
// integer never a float or a boolean; tables and dates answer no kind; an array answers only when all its elements
// are of the kind asked for (an empty array answers every kind). A snapshot narrowed to a scope answers key k with
// scope + k. An immutable value, safe to share between threads.
//   const ConfigSnapshot snapshot = ConfigSnapshot::fromFiles({appFile, installFile});
//   snapshot.integer({"build", "cpus"});   // 6
#pragma once

#include "app/base/FilePath.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace toml {
inline namespace v3 {
class table;
}
} // namespace toml

namespace ContainerPersistence {

class ConfigSnapshot {
public:
    using Key = std::vector<std::string>;

    // Files that do not exist give no values. Throws ContainerRuntimeError invalidArgument
    // "failed to load configuration from '<path>': <error>" for a file that cannot be read or parsed.
    static ConfigSnapshot fromFiles(const std::vector<pallinor::FilePath>& files);
    // One TOML text per provider, in order; for tests and benchmarks. Throws as fromFiles.
    static ConfigSnapshot fromTexts(const std::vector<std::string_view>& texts);

    ConfigSnapshot scoped(const Key& scope) const;

    std::optional<std::string> string(const Key& key) const;
    std::optional<std::int64_t> integer(const Key& key) const;
    std::optional<double> number(const Key& key) const;
    std::optional<bool> boolean(const Key& key) const;
    std::optional<std::vector<std::string>> strings(const Key& key) const;
    std::optional<std::vector<std::int64_t>> integers(const Key& key) const;
    std::optional<std::vector<double>> numbers(const Key& key) const;
    std::optional<std::vector<bool>> booleans(const Key& key) const;

private:
    using Providers = std::vector<std::shared_ptr<const toml::table>>;
    ConfigSnapshot(std::shared_ptr<const Providers> providers, Key scope)
        : providers_(std::move(providers))
        , scope_(std::move(scope)) {}

    template<class T>
    std::optional<T> scalar(const Key& key) const;
    template<class T>
    std::optional<std::vector<T>> array(const Key& key) const;

    std::shared_ptr<const Providers> providers_;
    Key scope_;
};

} // namespace ContainerPersistence
