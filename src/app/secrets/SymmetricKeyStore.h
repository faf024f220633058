// SymmetricKeyStore: where the key that seals the saved environments comes from. KeychainSymmetricKeyStore keeps
// it in the user's keyring; InMemorySymmetricKeyStore stands in where the keyring must not be touched.
// loadOrCreateKey throws SymmetricKeyStoreError when no key can be had safely (a key that exists but cannot be
// read, or a new key that could not be kept); it never hands out a key that the next launch would not find.
//   std::shared_ptr<SymmetricKeyStore> keys = std::make_shared<InMemorySymmetricKeyStore>();
//   SymmetricKey key = keys->loadOrCreateKey();
#pragma once

#include <cstdint>
#include <vector>

namespace pallinor {

// The key's raw bytes: 32 for the keys this application makes.
using SymmetricKey = std::vector<std::uint8_t>;

class SymmetricKeyStore {
public:
    virtual ~SymmetricKeyStore() = default;

    // The stored key, or a new one stored now. May be called from any thread, one call at a time per store.
    virtual SymmetricKey loadOrCreateKey() = 0;
};

} // namespace pallinor
