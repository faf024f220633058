/*
 * Fills the key with 32 random bytes, enough for AES-256.
 */
#include "app/secrets/InMemorySymmetricKeyStore.h"

#include "app/base/SecureRandom.h"

namespace pallinor {

InMemorySymmetricKeyStore::InMemorySymmetricKeyStore()
    : key_(secureRandomBytes(32)) {}

} // namespace pallinor
