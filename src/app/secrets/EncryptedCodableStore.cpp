/*
 * Joins the key store to AES-GCM: each seal, and each open that passes the length check, asks the
 * store for the key again. openOrThrow does the decrypting and names the failure, while open wraps
 * it and drops the reason.
 */
#include "app/secrets/EncryptedCodableStore.h"

#include "app/secrets/AESGCM.h"

#include <utility>

namespace pallinor {

EncryptedCodableStore::EncryptedCodableStore(std::shared_ptr<SymmetricKeyStore> keyStore)
    : keyStore_(std::move(keyStore)) {}

// Whatever std::exception the store throws becomes the one kind noKey, so seal and open need to
// catch a single type.
SymmetricKey EncryptedCodableStore::key() const {
    try {
        return keyStore_->loadOrCreateKey();
    } catch (const std::exception& failure) {
        throw SealedDocumentError(SealedDocumentError::Kind::noKey, failure.what());
    }
}

std::optional<std::vector<std::uint8_t>> EncryptedCodableStore::seal(std::string_view plaintext) const {
    try {
        return sealAESGCM(key(), plaintext);
    } catch (const SealedDocumentError&) {
        return std::nullopt;
    }
}

std::optional<std::string> EncryptedCodableStore::open(std::span<const std::uint8_t> sealed) const {
    try {
        return openOrThrow(sealed);
    } catch (const SealedDocumentError&) {
        return std::nullopt;
    }
}

std::string EncryptedCodableStore::openOrThrow(std::span<const std::uint8_t> sealed) const {
    // Checked before the key is asked for, so a document that cannot be one never reaches the keyring.
    if (sealed.size() < aesGCMMinimumSealedSize) {
        throw SealedDocumentError(SealedDocumentError::Kind::tooShort);
    }
    // A key of a wrong length also ends up as notAuthentic, since openAESGCM does not say why it
    // gives nothing.
    std::optional<std::string> text = openAESGCM(key(), sealed);
    if (!text) {
        throw SealedDocumentError(SealedDocumentError::Kind::notAuthentic);
    }
    return std::move(*text);
}

} // namespace pallinor
