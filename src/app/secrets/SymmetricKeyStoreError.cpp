/*
 * Picks a fixed literal by kind each time what() is called, so what() allocates nothing and can be
 * noexcept; the varying detail stays apart and never enters that text.
 */
#include "app/secrets/SymmetricKeyStoreError.h"

#include <utility>

namespace pallinor {

SymmetricKeyStoreError::SymmetricKeyStoreError(Kind kind, std::string detail)
    : kind_(kind)
    , detail_(std::move(detail)) {}

const char* SymmetricKeyStoreError::what() const noexcept {
    switch (kind_) {
    case Kind::itemLocked:
        return "The keyring that holds the encryption key is locked.";
    case Kind::keyringFailed:
        return "The encryption key could not be read from the keyring.";
    case Kind::keyNotStored:
        return "A new encryption key could not be stored, so it was not used.";
    case Kind::keyringUnreachable:
        return "The keyring that holds the encryption key cannot be reached.";
    case Kind::keyFileRefused:
        return "The encryption key file is not private to this user.";
    case Kind::keyFileFailed:
        return "The encryption key file could not be read or written.";
    }
    // Gives callers a valid string even for a kind that was cast from a number outside the
    // enumerators.
    return "The encryption key could not be had.";
}

} // namespace pallinor
