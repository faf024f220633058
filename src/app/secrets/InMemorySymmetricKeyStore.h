// InMemorySymmetricKeyStore: a key that lives as long as the object, for tests and anywhere the keyring must not
// be touched. The key is 32 bytes from the secure random source, made at construction (which throws
// SecureRandomError when the source fails); loadOrCreateKey returns it every time and never throws.
//   EncryptedCodableStore store(std::make_shared<InMemorySymmetricKeyStore>());
#pragma once

#include "app/secrets/SymmetricKeyStore.h"

namespace pallinor {

class InMemorySymmetricKeyStore : public SymmetricKeyStore {
public:
    InMemorySymmetricKeyStore();

    SymmetricKey loadOrCreateKey() override { return key_; }
    const SymmetricKey& key() const { return key_; }

private:
    SymmetricKey key_;
};

} // namespace pallinor
