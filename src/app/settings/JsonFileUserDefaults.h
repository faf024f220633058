// JsonFileUserDefaults: the application's settings, kept in a JSON file that records each value's type
// ({"bool":true}, {"integer":5}, {"double":1.5}, {"string":"x"}, {"data":"<Base64>"}, {"stringList":[...]},
// {"stringMap":{...}}), so types survive a restart. Every change rewrites the file atomically (temporary
// file, flush, rename; folders made 0700, file 0600). Thread-safe like every UserDefaults.
// A damaged or unreadable file is never overwritten: it is renamed aside to "<file>.corrupt-<UTC time>"
// and the store starts empty (or, when only some values are damaged, keeps the others and saves them at
// once). That, and every failed save, is reported as a UserDefaultsError: kept in loadProblem() and handed
// to onProblem, which runs on the thread of the change with the store locked (so it must not call the
// store). A failed save keeps the change in memory.
//   JsonFileUserDefaults defaults(JsonFileUserDefaults::defaultPath(), [&](const auto& e) { log(e.what()); });
//   defaults.setBool("dockerEnabled", true);
#pragma once

#include "app/settings/UserDefaults.h"
#include "app/settings/UserDefaultsError.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace pallinor {

class JsonFileUserDefaults final : public UserDefaults {
public:
    using ProblemHandler = std::function<void(const UserDefaultsError&)>;

    // Reads the file at once; a missing file is an empty store, and nothing is written until a change.
    explicit JsonFileUserDefaults(std::filesystem::path path = defaultPath(), ProblemHandler onProblem = {});

    // $XDG_CONFIG_HOME/Pallinor/defaults.json when XDG_CONFIG_HOME is an absolute path, else
    // ~/.config/Pallinor/defaults.json. Throws UserDefaultsError(noConfigFolder) without a home folder.
    static std::filesystem::path defaultPath();

    const std::filesystem::path& path() const { return path_; }
    const std::optional<UserDefaultsError>& loadProblem() const { return loadProblem_; }

private:
    void load();
    void report(UserDefaultsError problem);
    // Renames the damaged file aside; false (with the problem reported) when it stays where it is.
    bool setAside(UserDefaultsError::Kind kind, const std::string& cause);
    void save(const Values& values) override;

    std::filesystem::path path_;
    ProblemHandler onProblem_;
    std::optional<UserDefaultsError> loadProblem_;
    bool saving_ = true; // false while a damaged file could not be set aside: it must not be overwritten
};

} // namespace pallinor
