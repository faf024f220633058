// JsonFileUserDefaults: the application's settings, kept in a JSON file that records each value's type
// ({"bool":true}, {"integer":5}, {"double":1.5}, {"string":"x"}, {"data":"<Base64>"}, {"stringList":[...]},
// {"stringMap":{...}}), so types survive a restart. Any number of stores, in this process or others, may share
// one file: a change writes only the keys this store changed (and has not yet written), merged into the file as
// it is on disk at that moment, under an exclusive lock on "<file>.lock", atomically (temporary file, flush,
// rename; folders made 0700, file 0600). Values written by other stores are not read back into this one.
// Opening the store removes the temporary files that writers killed mid-save left behind. Thread-safe like
// every UserDefaults; a change blocks while another store of the file is saving.
// A damaged or unreadable file (also one with bytes after its JSON) is never overwritten: it is renamed aside
// to "<file>.corrupt-<UTC time>" and the store starts empty (or, when only some values are damaged, keeps the
// others and saves them at once); found damaged at a save, it is set aside the same way and this store's values
// are written in its place. That, and every failed save, is reported as a UserDefaultsError: kept in
// loadProblem() when found while opening, and handed to onProblem, which runs on the thread of the change with
// the store locked (so it must not call the store). A failed save keeps the change in memory, and the next save
// writes it too.
//   JsonFileUserDefaults defaults(JsonFileUserDefaults::defaultPath(), [&](const auto& e) { log(e.what()); });
//   defaults.setBool("dockerEnabled", true);
#pragma once

#include "app/settings/UserDefaults.h"
#include "app/settings/UserDefaultsError.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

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
    void save(const Values& values, const std::string& changedKey) override;
    // Merges the unsaved keys into the file on disk; the caller holds the lock. Throws std::system_error.
    void writeUnsaved(const Values& values);
    std::filesystem::path lockPath() const;

    std::filesystem::path path_;
    ProblemHandler onProblem_;
    std::optional<UserDefaultsError> loadProblem_;
    std::set<std::string> unsaved_; // changed here and not yet written to the file
    bool loaded_ = false;
    bool saving_ = true; // false while a damaged file could not be set aside: it must not be overwritten
};

} // namespace pallinor
