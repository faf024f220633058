/*
 * Composes the whole message once, in the constructor, so what() only returns a pointer into a
 * stored string and cannot throw.
 */
#include "app/base/DecodingError.h"

#include <string_view>

namespace pallinor {
namespace {

std::string_view kindText(DecodingError::Kind kind) {
    switch (kind) {
    case DecodingError::Kind::keyNotFound:
        return "key not found";
    case DecodingError::Kind::valueNotFound:
        return "value not found";
    case DecodingError::Kind::typeMismatch:
        return "type mismatch";
    case DecodingError::Kind::dataCorrupted:
        return "data corrupted";
    }
    // Reached only by a value outside the enumeration.
    return "decoding error";
}

} // namespace

DecodingError::DecodingError(Kind kind, std::string path, std::string description)
    : kind_(kind)
    , path_(std::move(path))
    , description_(std::move(description)) {
    // Built from the members, as the parameters have been moved from by now.
    message_ = kindText(kind_);
    if (!path_.empty()) {
        message_ += " at ";
        message_ += path_;
    }
    message_ += ": ";
    message_ += description_;
}

} // namespace pallinor
