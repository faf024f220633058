/*
 * Puts the whole message together when the error is constructed, so what() only returns a stored
 * string.
 */
#include "app/settings/UserDefaultsError.h"

#include <string_view>

namespace pallinor {
namespace {

std::string_view kindText(UserDefaultsError::Kind kind) {
    switch (kind) {
    case UserDefaultsError::Kind::unreadable:
        return "The settings file could not be read; the settings start empty.";
    case UserDefaultsError::Kind::corrupt:
        return "The settings file is damaged; the settings start empty.";
    case UserDefaultsError::Kind::damagedValues:
        return "Some values in the settings file are damaged and were left out.";
    case UserDefaultsError::Kind::notSetAside:
        return "The damaged settings file could not be set aside; changes to the settings will not be saved.";
    case UserDefaultsError::Kind::notSaved:
        return "The settings could not be saved.";
    case UserDefaultsError::Kind::noConfigFolder:
        return "There is no folder for the settings file: neither XDG_CONFIG_HOME nor a home folder is known.";
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler can warn when a new kind lacks a text.
    return "The settings file has a problem.";
}

} // namespace

UserDefaultsError::UserDefaultsError(Kind kind, std::filesystem::path path, std::string detail)
    : kind_(kind)
    , path_(std::move(path))
    , detail_(std::move(detail)) {
    // The path is not part of the message. With notSaved and the detail "Disk full." it reads "The
    // settings could not be saved. Disk full."; an empty detail adds no trailing space.
    message_ = kindText(kind_);
    if (!detail_.empty()) {
        message_ += ' ';
        message_ += detail_;
    }
}

} // namespace pallinor
