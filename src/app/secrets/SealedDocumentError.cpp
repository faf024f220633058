/*
 * Composes the error text once, in the constructor, so what() only returns a pointer into a
 * finished string.
 */
#include "app/secrets/SealedDocumentError.h"

namespace pallinor {
namespace {

const char* sealedDocumentKindText(SealedDocumentError::Kind kind) {
    switch (kind) {
    case SealedDocumentError::Kind::tooShort:
        return "The saved data is too short to be sealed data.";
    case SealedDocumentError::Kind::noKey:
        return "The key that opens the saved data is not available.";
    case SealedDocumentError::Kind::notAuthentic:
        return "The saved data does not open with the stored key: the key was replaced or the data is damaged.";
    case SealedDocumentError::Kind::wrongContent:
        return "The saved data opens but does not hold what was saved there.";
    }
    // Only a value outside the enumerators gets here; without a default in the switch, a compiler
    // can warn when a new Kind has no text.
    return "The saved data cannot be opened.";
}

} // namespace

SealedDocumentError::SealedDocumentError(Kind kind, const std::string& keyStoreText)
    : kind_(kind)
    , message_(sealedDocumentKindText(kind)) {
    // Without key store text the message ends at its full stop, with no trailing space.
    if (!keyStoreText.empty()) {
        message_ += ' ';
        message_ += keyStoreText;
    }
}

} // namespace pallinor
