// UserDefaultsError: a problem of the settings file. The store does not throw it from its setters (settings
// stay in memory either way); it hands it to the caller to log. what() is the fixed text of the kind
// followed by the details (the file, the cause, where a damaged file was kept).
//   if (const auto& problem = defaults.loadProblem()) log.warning(problem->what());
#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace pallinor {

class UserDefaultsError : public std::exception {
public:
    enum class Kind {
        unreadable,     // the file exists but cannot be read; it was set aside and the store starts empty
        corrupt,        // the file is not a settings file; it was set aside and the store starts empty
        damagedValues,  // some values could not be read; a copy was set aside and the others were kept
        notSetAside,    // a damaged file could not be set aside, so it is left alone and nothing is saved
        notSaved,       // a change could not be written to the file; it is kept in memory
        noConfigFolder, // there is no home folder to put the file in
    };

    UserDefaultsError(Kind kind, std::filesystem::path path, std::string detail);

    Kind kind() const { return kind_; }
    const std::filesystem::path& path() const { return path_; }
    const std::string& detail() const { return detail_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    Kind kind_;
    std::filesystem::path path_;
    std::string detail_;
    std::string message_;
};

} // namespace pallinor
