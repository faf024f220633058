#include "app/secrets/EncryptedCodableStore.h"

#include "app/secrets/AESGCM.h"

#include <utility>

namespace pallinor {

EncryptedCodableStore::EncryptedCodableStore(std::shared_ptr<SymmetricKeyStore> keyStore)
    : keyStore_(std::move(keyStore)) {}

std::optional<SymmetricKey> EncryptedCodableStore::key() const {
    try {
        return keyStore_->loadOrCreateKey();
    } catch (const std::exception&) {
        // The key store logs its own failures; here a missing key only means no document.
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> EncryptedCodableStore::seal(std::string_view plaintext) const {
    const std::optional<SymmetricKey> currentKey = key();
    if (!currentKey) {
        return std::nullopt;
    }
    return sealAESGCM(*currentKey, plaintext);
}

std::optional<std::string> EncryptedCodableStore::open(std::span<const std::uint8_t> sealed) const {
    if (sealed.size() < aesGCMMinimumSealedSize) {
        return std::nullopt;
    }
    const std::optional<SymmetricKey> currentKey = key();
    if (!currentKey) {
        return std::nullopt;
    }
    return openAESGCM(*currentKey, sealed);
}

} // namespace pallinor
